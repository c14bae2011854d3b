/*
 * Turns host values into tagged JSON and back. Going out, ValueToJson calls itself for the members
 * of arrays and dictionaries. Coming in, JsonToValue starts Decode at depth 0 with an empty path;
 * Decode calls itself for members, extending the path, and the first fault ends the whole run with
 * a message built by Fail. Both directions must agree on the tags and on the base64 alphabet, so a
 * change to one needs the matching change in the other.
 */
#include "value_json.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace wfserve {
namespace {

using Json = nlohmann::ordered_json;
using wfhost::Value;

// The position of a character is its 6-bit value; Base64Index computes the inverse and must stay
// in step.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

Json DoubleToJson(double d) {
  if (std::isnan(d)) return Json::array({"d", "NaN"});
  if (std::isinf(d)) return Json::array({"d", d > 0 ? "Infinity" : "-Infinity"});
  // -0.0 == 0.0 is true, so only the sign bit tells the two zeros apart.
  if (d == 0.0 && std::signbit(d)) return Json::array({"d", "-0"});
  return Json::array({"d", d});
}

// Always answers false, so a caller can report and return in one statement. An empty path means
// the outermost value and reads "value: ..."; a nested one reads like "/list/0: ...".
bool Fail(std::string* error, const std::string& where, const std::string& what) {
  *error = (where.empty() ? std::string("value") : where) + ": " + what;
  return false;
}

bool ReadDouble(const Json& json, double* out) {
  // Integers count too: ["d", 7] gives the double 7.0, because the tag decides the type and not
  // how the number is spelled.
  if (json.is_number()) {
    *out = json.get<double>();
    return true;
  }
  if (!json.is_string()) return false;
  const std::string& text = json.get_ref<const std::string&>();
  if (text == "NaN") {
    *out = std::numeric_limits<double>::quiet_NaN();
  } else if (text == "Infinity") {
    *out = std::numeric_limits<double>::infinity();
  } else if (text == "-Infinity") {
    *out = -std::numeric_limits<double>::infinity();
  } else if (text == "-0") {
    *out = -0.0;
  } else {
    return false;
  }
  return true;
}

// Writes *out only on success, since containers are built in locals and moved at the end. The
// outermost value has depth 0, so depth 64 is still accepted and 65 refused, which bounds the
// recursion.
bool Decode(const Json& json, int depth, const std::string& where, Value* out, std::string* error) {
  if (depth > kMaxValueDepth)
    return Fail(error, where, "nested deeper than " + std::to_string(kMaxValueDepth));
  switch (json.type()) {
    case Json::value_t::null:
      *out = Value::Null();
      return true;
    case Json::value_t::boolean:
      *out = Value(json.get<bool>());
      return true;
    case Json::value_t::string:
      *out = Value(json.get<std::string>());
      return true;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      // Unsigned numbers are compared as uint64_t, because one above the int64_t range would not
      // survive being read as signed. 2147483647 passes and 2147483648 is refused.
      const bool fits =
          json.is_number_unsigned()
              ? json.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
              : json.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                    json.get<int64_t>() <= std::numeric_limits<int32_t>::max();
      if (!fits)
        return Fail(error, where,
                    "a bare integer outside the int32 range (doubles are [\"d\", n])");
      *out = Value(static_cast<int32_t>(json.get<int64_t>()));
      return true;
    }
    // Refused even when the value is whole: 7.0 parses as a float, and taking it as an int32 would
    // blur the two types.
    case Json::value_t::number_float:
      return Fail(error, where,
                  "a bare number with a fraction or exponent (doubles are [\"d\", n])");
    case Json::value_t::object: {
      Value dict = Value::Dict();
      for (const auto& item : json.items()) {
        Value member;
        if (!Decode(item.value(), depth + 1, where + "/" + item.key(), &member, error))
          return false;
        dict.Set(item.key(), std::move(member));
      }
      *out = std::move(dict);
      return true;
    }
    case Json::value_t::array: {
      if (json.empty() || !json[0].is_string())
        return Fail(error, where, "an array without a tag (\"d\", \"a\", \"u\", \"b\")");
      const std::string& tag = json[0].get_ref<const std::string&>();
      // The item count is part of each match, so ["u", 1], ["d"] and ["b", 5] all fall through to
      // the unknown form error below.
      if (tag == "u" && json.size() == 1) {
        *out = Value::Undefined();
        return true;
      }
      if (tag == "d" && json.size() == 2) {
        double d = 0.0;
        if (!ReadDouble(json[1], &d))
          return Fail(error, where, "[\"d\", x] wants a number or NaN, Infinity, -Infinity, -0");
        *out = Value(d);
        return true;
      }
      if (tag == "b" && json.size() == 2 && json[1].is_string()) {
        Value::Bytes bytes;
        if (!Base64Decode(json[1].get_ref<const std::string&>(), &bytes))
          return Fail(error, where, "[\"b\", x] wants base64 text");
        *out = Value::ArrayBuffer(std::move(bytes));
        return true;
      }
      if (tag == "a") {
        Value::Items items;
        // The empty array was refused above, so size() - 1 cannot wrap.
        items.reserve(json.size() - 1);
        for (size_t i = 1; i < json.size(); ++i) {
          Value element;
          // The path counts elements without the tag: in ["a", 5, 1.5] the fault is reported at
          // "/1".
          if (!Decode(json[i], depth + 1, where + "/" + std::to_string(i - 1), &element, error))
            return false;
          items.push_back(std::move(element));
        }
        *out = Value::Array(std::move(items));
        return true;
      }
      return Fail(error, where,
                  "unknown tagged form [\"" + tag + "\", ...] of " + std::to_string(json.size()) +
                      " items");
    }
    default:
      return Fail(error, where, "not a value");
  }
}

// '=' answers -1 like any other foreign character, so padding is accepted only where Base64Decode
// looks for it first.
int Base64Index(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

nlohmann::ordered_json ValueToJson(const Value& value) {
  switch (value.type()) {
    case Value::Type::kUndefined:
      return Json::array({"u"});
    case Value::Type::kNull:
      return nullptr;
    case Value::Type::kBool:
      return value.AsBool();
    case Value::Type::kInt32:
      return value.AsInt();
    case Value::Type::kDouble:
      return DoubleToJson(value.AsDouble());
    case Value::Type::kString:
      return value.AsString();
    case Value::Type::kArray: {
      Json array = Json::array({"a"});
      for (const Value& item : value.items()) array.push_back(ValueToJson(item));
      return array;
    }
    case Value::Type::kDictionary: {
      Json object = Json::object();
      for (const Value::Entry& entry : value.entries())
        object[entry.first] = ValueToJson(entry.second);
      return object;
    }
    case Value::Type::kArrayBuffer:
      return Json::array({"b", Base64Encode(value.AsBytes())});
  }
  // Reached only if type() is none of the cases above; the value then becomes null.
  return nullptr;
}

bool JsonToValue(const nlohmann::ordered_json& json, Value* value, std::string* error) {
  return Decode(json, 0, "", value, error);
}

std::string Base64Encode(const Value::Bytes& bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes become four 6-bit indexes: 4D 61 6E gives 19, 22, 5, 46, which is "TWFu".
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += kBase64[(n >> 6) & 63];
    out += kBase64[n & 63];
  }
  // One or two bytes may remain; with none, as for empty input, neither branch runs. The single
  // byte 4D gives "TQ==".
  if (i + 1 == bytes.size()) {
    const uint32_t n = uint32_t{bytes[i]} << 16;
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += kBase64[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

// Empty text succeeds with no bytes. On failure *bytes may already hold the groups decoded before
// the fault, so callers must not use it.
bool Base64Decode(const std::string& text, Value::Bytes* bytes) {
  bytes->clear();
  if (text.size() % 4 != 0) return false;
  bytes->reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    // Only the last group may be padded, by one or two '='. In "TQ=a" the last character is not
    // '=', so pad stays 0 and the '=' fails the lookup below.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      // Padding shifts in zero bits, keeping the real bytes at the top of the 24-bit group.
      if (k >= 4 - pad) {
        n <<= 6;
        continue;
      }
      const int v = Base64Index(text[i + k]);
      if (v < 0) return false;
      n = (n << 6) | static_cast<uint32_t>(v);
    }
    // The casts keep the low 8 bits. For "TQ==" n is 0x4D0000 and pad is 2, so only 4D is written.
    bytes->push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) bytes->push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) bytes->push_back(static_cast<uint8_t>(n));
  }
  return true;
}

}  // namespace wfserve
