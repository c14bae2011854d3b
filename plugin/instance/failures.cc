// Failed engine and host steps for the page (events="on"): each failure that writes an error
// line, and each failed device control operation, is also posted as
// {"type": "Event", "event": "failed", "operation", "status", "description"} and kept as the
// call's last failure. Without the attribute only the console hears of them.
//
// Threads: CheckStatus and ReportFailure run on any thread; PageEvents and CallState take
// their own locks, and no lock of this instance is held across them.
#include <string>
#include <utility>

#include "instance/engine_instance.h"
#include "instance/engine_status.h"

namespace corvale {

void EngineInstance::CheckStatus(int status, const char* call, const char* operation) {
  const char* description = nullptr;
  if (CheckEngineStatus(status, call, &description)) {
    ReportFailure(operation, status, description);
  }
}

void EngineInstance::ReportFailure(const char* operation, int status, const char* description) {
  if (!eventsOn_) {
    return;
  }
  // The text as the event carries it: valid UTF-8, cut as console lines are.
  EventField text = EventField::Text("description", description);
  callState_.Failed({operation, status, text.text});
  PostEvent({"failed",
             {EventField::Text("operation", operation), EventField::Number("status", status),
              std::move(text)}});
}

std::function<void(const char* operation, int status)> EngineInstance::DeviceFailureSink() {
  if (!eventsOn_) {
    return {};
  }
  // The device manager reports no line of its own: the engine's text describes the status.
  return [this](const char* operation, int status) {
    ReportFailure(operation, status, EngineStatusDescription(status));
  };
}

std::function<void(const char* operation, int status, const char* description)>
EngineInstance::RenderFailureSink() {
  if (!eventsOn_) {
    return {};
  }
  return [this](const char* operation, int status, const char* description) {
    ReportFailure(operation, status, description);
  };
}

}  // namespace corvale
