// The events of IRtcEngineEventHandler (korsurtc/event_table.h) by name, built from plain
// integer and string arguments, for injection by the control interface (argument rules in
// control.h).
#ifndef KORSURTC_SRC_EVENT_CALLS_H_
#define KORSURTC_SRC_EVENT_CALLS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "engine/event_handler.h"

namespace korsurtc {

using EventCall = std::function<void(korsu::rtc::IRtcEngineEventHandler&)>;

// KORSURTC_OK with *out set; KORSURTC_ERR_UNKNOWN_EVENT for an unknown name, or
// KORSURTC_ERR_INVALID_ARGUMENT for values the event cannot be given as they are, with the
// reason in *why. The call owns copies of the arguments.
int makeEventCall(const std::string& name, const int64_t* ints, int intCount,
                  const char* const* strings, int stringCount, EventCall* out, std::string* why);

}  // namespace korsurtc

#endif  // KORSURTC_SRC_EVENT_CALLS_H_
