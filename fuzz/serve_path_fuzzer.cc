// The page development server's URL paths: any request target through MapTarget. What it maps
// must be a relative path with no "." or ".." element, no NUL and no backslash, whatever the
// escapes were; percent-decoding never grows the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "request_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> decoded = wfserve::PercentDecode(target);
  if (decoded && decoded->size() > target.size()) std::abort();
  const wfserve::PathResult result = wfserve::MapTarget(target);
  if (result.verdict != wfserve::PathResult::Verdict::kFile) {
    if (result.reason.empty()) std::abort();
    return 0;
  }
  if (result.relative.is_absolute() || result.relative.has_root_path()) std::abort();
  for (const auto& element : result.relative) {
    const std::string name = element.string();
    if (name == "." || name == ".." || name.empty()) std::abort();
    if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) std::abort();
  }
  return 0;
}
