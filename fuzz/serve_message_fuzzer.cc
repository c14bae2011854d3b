// The page development server's bridge messages: any text from a page through
// ParseClientMessage. A message it accepts must hold what its limits promise, and a page value
// must survive its trip back out: the value encoded again and parsed again encodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge_protocol.h"
#include "value_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  wfserve::ClientMessage message;
  std::string error;
  if (!wfserve::ParseClientMessage(text, &message, &error)) {
    if (error.empty()) std::abort();  // every refusal says why
    return 0;
  }
  using Op = wfserve::ClientMessage::Op;
  if (message.op == Op::kCreate || message.op == Op::kView) {
    const wfserve::ElementView& view = message.view;
    if (view.width < 0 || view.height < 0 || view.width > wfserve::kMaxDevicePixels ||
        view.height > wfserve::kMaxDevicePixels)
      std::abort();
    if (!(view.scale >= 0.25f && view.scale <= 8.0f)) std::abort();
    if (message.attributes.size() > wfserve::kMaxAttributes) std::abort();
  }
  if (message.op == Op::kMessage) {
    const std::string once = wfserve::ValueToJson(message.value).dump();
    const std::string again = "{\"op\":\"message\",\"value\":" + once + "}";
    wfserve::ClientMessage back;
    if (!wfserve::ParseClientMessage(again, &back, &error)) std::abort();
    if (wfserve::ValueToJson(back.value).dump() != once) std::abort();
  }
  return 0;
}
