// One page request, checked and carried out. Main thread.
#ifndef WF_PLUGIN_MESSAGING_REQUEST_H_
#define WF_PLUGIN_MESSAGING_REQUEST_H_

#include <optional>

#include "module/main_thread.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_dictionary.h"

namespace corvale {

class DeviceManager;

// The response to a well-formed request: {"type": "Response", "command": the request's
// text, one command key}, after one call of the DeviceManager. Nothing for a malformed
// request, a missing parameter or an unknown command; the fault is written at error level.
std::optional<pp::VarDictionary> AnswerRequest(DeviceManager& devices,
                                               const pp::Var& message) WF_RUN_ON_MAIN_THREAD;

}  // namespace corvale

#endif  // WF_PLUGIN_MESSAGING_REQUEST_H_
