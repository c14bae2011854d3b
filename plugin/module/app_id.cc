#include "module/app_id.h"

#include <cstdlib>
#include <string>

#ifndef WF_DEFAULT_APP_ID
#error "WF_DEFAULT_APP_ID must come from the build (WRENFEATHER_DEFAULT_APP_ID)"
#endif

namespace corvale {
namespace {

const char kAppIdVariable[] = "WRENFEATHER_APP_ID";

// Module-lifetime storage of the setting. Written only by LoadAppIdSetting, before any
// engine exists.
std::string& Storage() {
  static std::string app_id = WF_DEFAULT_APP_ID;
  return app_id;
}

}  // namespace

void LoadAppIdSetting() {
  const char* from_environment = std::getenv(kAppIdVariable);
  Storage() = from_environment && *from_environment ? from_environment : WF_DEFAULT_APP_ID;
}

const char* AppId() { return Storage().c_str(); }

}  // namespace corvale
