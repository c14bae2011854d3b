// The page's eleven commands, in the order in which a request's "command" is compared with
// them, each with the parameter it reads, the fault written when that parameter is missing,
// and the DeviceManager call that makes its response value. Main thread.
#ifndef WF_PLUGIN_MESSAGING_COMMANDS_H_
#define WF_PLUGIN_MESSAGING_COMMANDS_H_

#include <string>

#include "ppapi/cpp/var.h"

namespace corvale {

class DeviceManager;

struct Command {
  const char* name;
  // The request key the command reads ("deviceId" or "volume"), or null.
  const char* parameterKey;
  // Written at error level when parameterKey is missing from the request.
  const char* missingParameterFault;
  // The response key of the result ("devices", "deviceId", "volume" or "result").
  const char* responseKey;
  // Calls the DeviceManager with the parameter's value (undefined when none is read) and
  // answers the response value.
  pp::Var (*run)(DeviceManager& devices, const pp::Var& parameter);
};

// The first command whose name equals the text exactly, or null.
const Command* FindCommand(const std::string& name);

}  // namespace corvale

#endif  // WF_PLUGIN_MESSAGING_COMMANDS_H_
