/*
 * Implements a tagged value that can nest: type_ says which member holds the content, and the
 * readers check it first. Reading as the wrong type is not an error; it gives false, 0, an empty
 * container or undefined. Set and Push instead turn the value into the container they need.
 * ToString walks the tree through AppendValue, and operator== compares it member by member.
 */
#include "wfhost/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>

namespace wfhost {
namespace {

// At and Get answer references, so a miss needs an object that outlives the call; this one is
// shared by all misses.
const Value& UndefinedValue() {
  static const Value kUndefined;
  return kUndefined;
}

const std::string& EmptyString() {
  static const std::string kEmpty;
  return kEmpty;
}

void AppendQuoted(const std::string& s, std::string* out) {
  out->push_back('"');
  // The loop variable is unsigned so that UTF-8 bytes from 0x80 up cannot compare as negative and
  // be escaped by the c < 0x20 test.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out->append(buf);
        } else {
          out->push_back(static_cast<char>(c));  // UTF-8 bytes pass through
        }
    }
  }
  out->push_back('"');
}

void AppendDouble(double d, std::string* out) {
  if (std::isnan(d)) {
    out->append("NaN");
    return;
  }
  if (std::isinf(d)) {
    out->append(d > 0 ? "Infinity" : "-Infinity");
    return;
  }
  // The longest %.17g text has 24 characters, such as -1.7976931348623157e+308, so 32 bytes are
  // enough.
  char buf[32];
  // The shortest of 15 or 17 digits that reads back as the same double.
  std::snprintf(buf, sizeof buf, "%.15g", d);
  // 0.1 survives 15 digits and stays "0.1"; 0.1 + 0.2 would print as "0.3", which reads back as
  // another double, so it becomes 0.30000000000000004.
  if (std::strtod(buf, nullptr) != d) std::snprintf(buf, sizeof buf, "%.17g", d);
  std::string text(buf);
  // Keeps a double apart from an int32 in the text: 3.0 prints as "3" and becomes "3.0", while
  // "1e+20" is left alone.
  if (text.find_first_of(".eE") == std::string::npos) text.append(".0");
  out->append(text);
}

// Recurses once per nesting level and appends to the one string. A dictionary with "a" holding the
// array of int32 1 and double 2 gives {"a":[1,2.0]}.
void AppendValue(const Value& v, std::string* out) {
  switch (v.type()) {
    case Value::Type::kUndefined:
      out->append("undefined");
      break;
    case Value::Type::kNull:
      out->append("null");
      break;
    case Value::Type::kBool:
      out->append(v.AsBool() ? "true" : "false");
      break;
    case Value::Type::kInt32:
      out->append(std::to_string(v.AsInt()));
      break;
    case Value::Type::kDouble:
      AppendDouble(v.AsDouble(), out);
      break;
    case Value::Type::kString:
      AppendQuoted(v.AsString(), out);
      break;
    case Value::Type::kArray: {
      out->push_back('[');
      bool first = true;
      for (const Value& item : v.items()) {
        if (!first) out->push_back(',');
        first = false;
        AppendValue(item, out);
      }
      out->push_back(']');
      break;
    }
    case Value::Type::kDictionary: {
      out->push_back('{');
      bool first = true;
      for (const Value::Entry& e : v.entries()) {
        if (!first) out->push_back(',');
        first = false;
        AppendQuoted(e.first, out);
        out->push_back(':');
        AppendValue(e.second, out);
      }
      out->push_back('}');
      break;
    }
    case Value::Type::kArrayBuffer:
      out->append("ArrayBuffer(" + std::to_string(v.AsBytes().size()) + " bytes)");
      break;
  }
}

}  // namespace

Value::Value(bool b) : type_(Type::kBool), bool_(b) {}
Value::Value(int32_t i) : type_(Type::kInt32), int_(i) {}
Value::Value(double d) : type_(Type::kDouble), double_(d) {}
// Building a std::string from a null pointer is undefined, so null becomes the empty string.
Value::Value(const char* s) : type_(Type::kString), string_(s ? s : "") {}
Value::Value(std::string s) : type_(Type::kString), string_(std::move(s)) {}
Value::Value(std::string_view s) : type_(Type::kString), string_(s) {}

Value Value::Undefined() { return Value(); }

Value Value::Null() {
  Value v;
  v.type_ = Type::kNull;
  return v;
}

Value Value::Array(Items items) {
  Value v;
  v.type_ = Type::kArray;
  v.items_ = std::move(items);
  return v;
}

Value Value::Array(std::initializer_list<Value> items) { return Array(Items(items)); }

Value Value::Dict(Entries entries) {
  Value v;
  v.type_ = Type::kDictionary;
  // Going through Set keeps keys unique: a:1, b:2, a:3 ends as a:3, b:2, with the last value in
  // the first position.
  for (Entry& e : entries) v.Set(std::move(e.first), std::move(e.second));
  return v;
}

Value Value::Dict(std::initializer_list<Entry> entries) { return Dict(Entries(entries)); }

Value Value::ArrayBuffer(Bytes bytes) {
  Value v;
  v.type_ = Type::kArrayBuffer;
  v.bytes_ = std::move(bytes);
  return v;
}

// There is no truthiness here: an int32 1 answers false.
bool Value::AsBool() const { return type_ == Type::kBool && bool_; }

int32_t Value::AsInt() const {
  if (type_ == Type::kInt32) return int_;
  if (type_ == Type::kDouble) {
    // Casting a double outside the int32 range is undefined, so the range is tested first. The
    // bounds are exclusive and one step wider because the cast cuts toward zero: 2147483647.5
    // gives 2147483647, while 2147483648.0 gives 0. The test is negated so that NaN, which fails
    // both comparisons, lands here too.
    if (!(double_ > std::numeric_limits<int32_t>::min() - 1.0 &&
          double_ < std::numeric_limits<int32_t>::max() + 1.0)) {
      return 0;  // NaN or out of range
    }
    return static_cast<int32_t>(double_);
  }
  return 0;
}

double Value::AsDouble() const {
  if (type_ == Type::kDouble) return double_;
  if (type_ == Type::kInt32) return int_;
  return 0.0;
}

const std::string& Value::AsString() const {
  return type_ == Type::kString ? string_ : EmptyString();
}

const Value::Bytes& Value::AsBytes() const {
  static const Bytes kEmpty;
  return type_ == Type::kArrayBuffer ? bytes_ : kEmpty;
}

const Value::Items& Value::items() const {
  static const Items kEmpty;
  return type_ == Type::kArray ? items_ : kEmpty;
}

const Value::Entries& Value::entries() const {
  static const Entries kEmpty;
  return type_ == Type::kDictionary ? entries_ : kEmpty;
}

// Counts elements or entries only; a string or an array buffer answers 0.
size_t Value::size() const {
  if (type_ == Type::kArray) return items_.size();
  if (type_ == Type::kDictionary) return entries_.size();
  return 0;
}

const Value& Value::At(size_t index) const {
  if (type_ != Type::kArray || index >= items_.size()) return UndefinedValue();
  return items_[index];
}

const Value& Value::Get(std::string_view key) const {
  if (type_ != Type::kDictionary) return UndefinedValue();
  for (const Entry& e : entries_) {
    if (e.first == key) return e.second;
  }
  return UndefinedValue();
}

// Tells a missing key from a key that holds undefined, which Get answers alike.
bool Value::Has(std::string_view key) const {
  if (type_ != Type::kDictionary) return false;
  for (const Entry& e : entries_) {
    if (e.first == key) return true;
  }
  return false;
}

Value& Value::Set(std::string key, Value value) {
  // Whatever this value held before is dropped. The arguments were taken by value, so they survive
  // even if they were copied from this same value.
  if (type_ != Type::kDictionary) *this = Dict();
  for (Entry& e : entries_) {
    if (e.first == key) {
      e.second = std::move(value);
      return *this;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
  return *this;
}

Value& Value::Push(Value value) {
  if (type_ != Type::kArray) *this = Array();
  items_.push_back(std::move(value));
  return *this;
}

std::string Value::ToString() const {
  std::string out;
  AppendValue(*this, &out);
  return out;
}

// Types must match first, so int32 1 and double 1.0 differ, and a double NaN is unequal even to
// itself.
bool operator==(const Value& a, const Value& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case Value::Type::kUndefined:
    case Value::Type::kNull:
      return true;
    case Value::Type::kBool:
      return a.bool_ == b.bool_;
    case Value::Type::kInt32:
      return a.int_ == b.int_;
    case Value::Type::kDouble:
      return a.double_ == b.double_;
    case Value::Type::kString:
      return a.string_ == b.string_;
    case Value::Type::kArray:
      return a.items_ == b.items_;
    case Value::Type::kArrayBuffer:
      return a.bytes_ == b.bytes_;
    case Value::Type::kDictionary:
      if (a.entries_.size() != b.entries_.size()) return false;
      // Entry order does not matter. Equal sizes and unique keys mean that finding each key of a
      // in b is enough. Has is needed because Get answers undefined for a missing key, which would
      // make {a: undefined} equal {b: undefined}.
      for (const Value::Entry& e : a.entries_) {
        if (!b.Has(e.first) || b.Get(e.first) != e.second) return false;
      }
      return true;
  }
  return false;
}

std::ostream& operator<<(std::ostream& os, const Value& value) { return os << value.ToString(); }

void PrintTo(const Value& value, std::ostream* os) { *os << value.ToString(); }

}  // namespace wfhost
