// WritePng where the host is built without libpng (Windows): it answers an error, and pictures
// are only read in memory there.
#include "wfhost/picture.h"

namespace wfhost {

bool WritePng(const Picture& /*picture*/, const std::string& /*path*/, std::string* error) {
  if (error) *error = "this host is built without PNG support";
  return false;
}

}  // namespace wfhost
