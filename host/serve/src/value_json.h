// Page values on the bridge: wfhost::Value <-> JSON in a small tagged encoding that keeps what
// plain JSON loses (int32 against double, undefined, non-finite doubles, array buffers).
//
//   null, true/false, "text"   as themselves
//   int32                      a JSON integer in the int32 range: 7
//   double                     ["d", 0.5]; non-finite and negative zero as text:
//                              ["d", "NaN"], ["d", "Infinity"], ["d", "-Infinity"], ["d", "-0"]
//   array                      ["a", element, ...]
//   dictionary                 a JSON object {"key": value, ...}, values encoded the same way
//   undefined                  ["u"]
//   array buffer               ["b", "<base64>"]
//
// A JSON array is always a tagged form, so an object is always a dictionary and no key is
// reserved. Dictionaries keep their key order (ordered_json). Pure functions; any thread.
#ifndef WFSERVE_SRC_VALUE_JSON_H_
#define WFSERVE_SRC_VALUE_JSON_H_

#include <string>

#include <nlohmann/json.hpp>

#include "wfhost/value.h"

namespace wfserve {

// Deeper values are refused on the way in (the module sees nothing deeper from a page either).
constexpr int kMaxValueDepth = 64;

nlohmann::ordered_json ValueToJson(const wfhost::Value& value);

// Answers false with *error naming the first fault (and where it is, as a JSON-pointer-like
// path) for anything that is not a well-formed encoding.
bool JsonToValue(const nlohmann::ordered_json& json, wfhost::Value* value, std::string* error);

std::string Base64Encode(const wfhost::Value::Bytes& bytes);
bool Base64Decode(const std::string& text, wfhost::Value::Bytes* bytes);

}  // namespace wfserve

#endif  // WFSERVE_SRC_VALUE_JSON_H_
