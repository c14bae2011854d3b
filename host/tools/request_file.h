// Page messages from a JSON file, and page values as JSON text.
//
// The file holds one JSON array; each element is one message posted to the element as is
// (objects become dictionaries, so a malformed request can be sent on purpose). Integers that
// fit 32 bits become int32 values, other numbers doubles.
//
// Threads: pure functions, any thread.
#ifndef WFHOST_TOOLS_REQUEST_FILE_H_
#define WFHOST_TOOLS_REQUEST_FILE_H_

#include <string>
#include <vector>

#include "wfhost/value.h"

namespace wfhost_tool {

// Reads the file. False with *error set ("cannot read ...", "... is not valid JSON: ...",
// "... must hold a JSON array ...").
bool ReadRequestFile(const std::string& path, std::vector<wfhost::Value>* messages,
                     std::string* error);

// One line of JSON, keys in the value's order. Undefined prints as null, an array buffer as an
// array of its bytes.
std::string ValueToJson(const wfhost::Value& value);

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_REQUEST_FILE_H_
