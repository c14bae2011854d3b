#include "instance/engine_status.h"

#include "engine/rtc_engine.h"
#include "logging/logging.h"

namespace corvale {

const char* EngineStatusDescription(int status) {
  const char* description = getErrorDescription(status);
  return description ? description : "";
}

bool CheckEngineStatus(int status, const char* call, const char** description) {
  if (status >= 0) {
    return false;
  }
  LogError("Error: %s failed with %d", call, status);
  const char* text = EngineStatusDescription(status);
  LogError("Description: %s", text);
  if (description) {
    *description = text;
  }
  return true;
}

}  // namespace corvale
