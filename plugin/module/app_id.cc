#include "plugin/module/app_id.h"

#include <cstdlib>
#include <cstring>

#ifndef WF_DEFAULT_APP_ID
#error "WF_DEFAULT_APP_ID must come from the build (WRENFEATHER_DEFAULT_APP_ID)"
#endif

namespace corvale {
namespace {

const char kAppIdVariable[] = "WRENFEATHER_APP_ID";

// Module-lifetime storage of the setting. Written only by LoadAppIdSetting, before any
// engine exists.
char g_app_id[kMaxAppIdLength + 1] = WF_DEFAULT_APP_ID;

void Store(const char* value) {
  std::memset(g_app_id, 0, sizeof(g_app_id));
  std::strncpy(g_app_id, value, kMaxAppIdLength);
}

}  // namespace

void LoadAppIdSetting() {
  const char* from_environment = std::getenv(kAppIdVariable);
  Store(from_environment && *from_environment ? from_environment : WF_DEFAULT_APP_ID);
}

const char* AppId() { return g_app_id; }

}  // namespace corvale
