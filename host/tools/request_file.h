// Page messages from a JSON file, and page values as JSON text.
//
// The file holds one JSON array; each element is one message posted to the element as is
// (objects become dictionaries, so a malformed request can be sent on purpose). Integers that
// fit 32 bits become int32 values, other numbers doubles; a number beyond the double range is an
// error.
//
// Threads: pure functions, any thread.
#ifndef WFHOST_TOOLS_REQUEST_FILE_H_
#define WFHOST_TOOLS_REQUEST_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "wfhost/value.h"

namespace wfhost_tool {

// A request file is read up to this size, and a message nested at most this deep (as a page
// value may be on the bridge).
constexpr size_t kMaxRequestFileBytes = size_t{64} << 20;
constexpr int kMaxRequestDepth = 64;

// Reads the file. False with *error set ("cannot read ...", "... is larger than 64 MiB",
// "... is not valid JSON: ...", "... must hold a JSON array ...", "... nested deeper ...").
bool ReadRequestFile(const std::string& path, std::vector<wfhost::Value>* messages,
                     std::string* error);

// The same for text already read; `path` names it in the error. Linear in the text's size, and
// it uses no recursion, so any text is safe.
bool ParseRequests(std::string_view text, const std::string& path,
                   std::vector<wfhost::Value>* messages, std::string* error);

// One line of JSON, keys in the value's order. Undefined prints as null, an array buffer as an
// array of its bytes.
std::string ValueToJson(const wfhost::Value& value);

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_REQUEST_FILE_H_
