// The host command's request files: any text through ParseRequests, which must answer (no
// exception, no deep recursion, whatever the nesting or the numbers), and every message it
// gives must print as one line of JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "request_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<wfhost::Value> messages;
  std::string error;
  if (!wfhost_tool::ParseRequests(text, "fuzz.json", &messages, &error)) {
    if (error.empty() || !messages.empty()) std::abort();
    return 0;
  }
  for (const wfhost::Value& message : messages) {
    const std::string line = wfhost_tool::ValueToJson(message);
    if (line.empty() || line.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
