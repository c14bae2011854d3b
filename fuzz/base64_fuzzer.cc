// The bridge's base64 for array buffers: any bytes encode and decode back to themselves, and
// any text either is refused or decodes to bytes that make the same trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "value_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wfhost::Value::Bytes bytes(data, data + size);
  const std::string encoded = wfserve::Base64Encode(bytes);
  if (encoded.size() != (size + 2) / 3 * 4) std::abort();
  wfhost::Value::Bytes back;
  if (!wfserve::Base64Decode(encoded, &back) || back != bytes) std::abort();

  const std::string text(reinterpret_cast<const char*>(data), size);
  wfhost::Value::Bytes decoded;
  if (wfserve::Base64Decode(text, &decoded)) {
    if (decoded.size() > size / 4 * 3) std::abort();
    wfhost::Value::Bytes again;
    if (!wfserve::Base64Decode(wfserve::Base64Encode(decoded), &again) || again != decoded)
      std::abort();
  }
  return 0;
}
