// The instance's page message face: every message the page posts to an instance arrives here
// on the main thread. Requests are handled one at a time, to completion, so responses leave in
// the order of the requests.
#include <optional>

#include "devices/device_manager.h"
#include "instance/engine_instance.h"
#include "logging/logging.h"
#include "messaging/request.h"
#include "module/main_thread.h"
#include "ppapi/cpp/var_dictionary.h"

namespace corvale {

void EngineInstance::HandleMessage(const pp::Var& message) {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("EngineInstance::HandleMessage() called.");
  if (!deviceManager_) {
    // A refused instance has no device manager and no engine to ask: it answers nothing and
    // writes nothing beyond the trace line.
    return;
  }
  const std::optional<pp::VarDictionary> response = AnswerRequest(*deviceManager_, message);
  if (response) {
    PostMessage(*response);
  }
}

}  // namespace corvale
