#include "instance/engine_status.h"

#include "engine/adapter.h"
#include "logging/logging.h"

namespace corvale {

void CheckEngineStatus(int status, const char* call) {
  if (status >= 0) {
    return;
  }
  LogError("Error: %s failed with %d", call, status);
  const char* description = getErrorDescription(status);
  LogError("Description: %s", description ? description : "");
}

}  // namespace corvale
