// The instance's page message face: every message the page posts to an instance arrives here
// on the main thread. Requests are handled one at a time, to completion, so responses leave in
// the order of the requests.
#include <optional>

#include "devices/device_manager.h"
#include "instance/engine_instance.h"
#include "logging/logging.h"
#include "messaging/page_values.h"
#include "messaging/request.h"
#include "module/main_thread.h"
#include "ppapi/cpp/var_dictionary.h"

namespace corvale {
namespace {

// A well-formed request for "GetCallState"; other keys do not matter. Anything else goes the
// way of every request, where a GetCallState without events="on" is an unknown command.
bool IsCallStateRequest(const pp::Var& message) {
  if (!message.is_dictionary()) {
    return false;
  }
  const pp::VarDictionary request(message);
  return request.HasKey("type") && ReadString(request.Get("type")) == "Request" &&
         request.HasKey("command") && ReadString(request.Get("command")) == "GetCallState";
}

// {"type": "Response", "command": "GetCallState", "state": {...}}: three keys, as every
// response has.
pp::VarDictionary CallStateResponse(CallState& state) {
  pp::VarDictionary response;
  response.Set("type", "Response");
  response.Set("command", "GetCallState");
  response.Set("state", state.ToVar());
  return response;
}

}  // namespace

void EngineInstance::HandleMessage(const pp::Var& message) {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("EngineInstance::HandleMessage() called.");
  if (!deviceManager_) {
    // A refused instance has no device manager and no engine to ask: it answers nothing and
    // writes nothing beyond the trace line.
    return;
  }
  if (eventsOn_ && IsCallStateRequest(message)) {
    PostMessage(CallStateResponse(callState_));
    return;
  }
  const std::optional<pp::VarDictionary> response = AnswerRequest(*deviceManager_, message);
  if (response) {
    PostMessage(*response);
  }
}

}  // namespace corvale
