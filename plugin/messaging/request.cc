// Page requests, checked and carried out on the main thread: a well-formed request runs one
// DeviceManager operation and gets exactly one response dictionary; a malformed one gets an
// error line and no response.
#include "messaging/request.h"

#include "devices/device_manager.h"
#include "logging/logging.h"
#include "messaging/commands.h"
#include "messaging/page_values.h"

namespace corvale {

std::optional<pp::VarDictionary> AnswerRequest(DeviceManager& devices, const pp::Var& message) {
  if (!message.is_dictionary()) {
    LogError("Invalid message: not object.");
    return std::nullopt;
  }
  const pp::VarDictionary request(message);
  if (!request.HasKey("type")) {
    LogError("Invalid message: no type.");
    return std::nullopt;
  }
  if (ReadString(request.Get("type")) != "Request") {
    LogError("Invalid message: only request supported.");
    return std::nullopt;
  }
  if (!request.HasKey("command")) {
    LogError("Invalid message: no command.");
    return std::nullopt;
  }

  pp::VarDictionary response;
  response.Set("type", "Response");
  const std::string name = ReadString(request.Get("command"));
  response.Set("command", name);

  const Command* command = FindCommand(name);
  if (!command) {
    LogError("Invalid message: unknown command (%s).", name.c_str());
    return std::nullopt;
  }
  pp::Var parameter;
  if (command->parameterKey) {
    if (!request.HasKey(command->parameterKey)) {
      LogError("%s", command->missingParameterFault);
      return std::nullopt;
    }
    // Present with the wrong type: the reader's fallback is used and the command goes ahead.
    parameter = request.Get(command->parameterKey);
  }
  response.Set(command->responseKey, command->run(devices, parameter));
  return response;
}

}  // namespace corvale
