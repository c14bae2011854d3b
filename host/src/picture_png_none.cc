// WritePng where the host is built without libpng (Windows). Pictures there are empty anyway:
// the recorder backend draws no pixels.
#include "wfhost/picture.h"

namespace wfhost {

bool WritePng(const Picture& /*picture*/, const std::string& /*path*/, std::string* error) {
  if (error) *error = "this host is built without PNG support";
  return false;
}

}  // namespace wfhost
