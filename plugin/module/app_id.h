// The module-wide appId setting: the application identifier the engine is initialized with.
// Its default is a build option (WRENFEATHER_DEFAULT_APP_ID); the environment variable
// WRENFEATHER_APP_ID, read when the module initializes, overrides it when set and non-empty.
// Main thread.
#ifndef WF_PLUGIN_MODULE_APP_ID_H_
#define WF_PLUGIN_MODULE_APP_ID_H_

#include <cstddef>

#include "module/main_thread.h"

namespace corvale {

// The longest appId the engine accepts. A longer setting is passed on whole: the engine
// refuses it at initialize, and the instance reports that on the console, rather than joining
// silently under a cut identifier.
constexpr std::size_t kMaxAppIdLength = 32;

// Reads the setting into module-wide storage. Called when the module initializes.
void LoadAppIdSetting() WF_RUN_ON_MAIN_THREAD;

// The current appId, NUL-terminated. The pointer stays valid until the setting is loaded
// again by the next module initialization, so the engine may keep it.
const char* AppId() WF_RUN_ON_MAIN_THREAD;

}  // namespace corvale

#endif  // WF_PLUGIN_MODULE_APP_ID_H_
