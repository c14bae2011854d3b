// wfhost::Value: a page-side value, the host's own form of what travels in page messages.
//
// A plain value type (copyable, no host needed): undefined, null, bool, int32, double, string
// (UTF-8 bytes), array, dictionary with keys kept in insertion order, and array buffer. The Host
// converts it into vars for the module and back (Host::ValueToVar / Host::VarToValue).
#ifndef WFHOST_VALUE_H_
#define WFHOST_VALUE_H_

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wfhost {

class Value {
 public:
  enum class Type {
    kUndefined,
    kNull,
    kBool,
    kInt32,
    kDouble,
    kString,
    kArray,
    kDictionary,
    kArrayBuffer
  };

  using Items = std::vector<Value>;
  using Entry = std::pair<std::string, Value>;
  using Entries = std::vector<Entry>;  // insertion order, one entry per key
  using Bytes = std::vector<uint8_t>;

  // Implicit from scalars and strings so builders read naturally:
  //   Value::Dict({{"type", "Request"}, {"command", "SetVolume"}, {"volume", 0.5}})
  Value() = default;  // undefined
  Value(bool b);
  Value(int32_t i);
  Value(double d);
  Value(const char* s);  // null pointer gives an empty string
  Value(std::string s);
  Value(std::string_view s);

  static Value Undefined();
  static Value Null();
  static Value Array(Items items = {});
  static Value Array(std::initializer_list<Value> items);
  // A repeated key keeps its first position and its last value.
  static Value Dict(Entries entries = {});
  static Value Dict(std::initializer_list<Entry> entries);
  static Value ArrayBuffer(Bytes bytes);

  Type type() const { return type_; }
  bool is_undefined() const { return type_ == Type::kUndefined; }
  bool is_null() const { return type_ == Type::kNull; }
  bool is_bool() const { return type_ == Type::kBool; }
  bool is_int() const { return type_ == Type::kInt32; }
  bool is_double() const { return type_ == Type::kDouble; }
  bool is_number() const { return is_int() || is_double(); }
  bool is_string() const { return type_ == Type::kString; }
  bool is_array() const { return type_ == Type::kArray; }
  bool is_dict() const { return type_ == Type::kDictionary; }
  bool is_array_buffer() const { return type_ == Type::kArrayBuffer; }

  // Readers answer a neutral value (false, 0, empty) for another type.
  bool AsBool() const;
  int32_t AsInt() const;    // int32 as is, double truncated toward zero (0 for NaN/out of range)
  double AsDouble() const;  // double or int32
  const std::string& AsString() const;
  const Bytes& AsBytes() const;    // array buffer contents
  const Items& items() const;      // array elements (empty for other types)
  const Entries& entries() const;  // dictionary entries in insertion order

  // Arrays: element count; dictionaries: entry count; otherwise 0.
  size_t size() const;
  // Array element, or undefined when out of range or not an array.
  const Value& At(size_t index) const;
  // Dictionary lookup by key content; undefined when missing or not a dictionary.
  const Value& Get(std::string_view key) const;
  bool Has(std::string_view key) const;
  // Changes: a dictionary Set replaces in place or appends; a Push appends to an array.
  // Calling them on another type first turns the value into an empty one of the right type.
  Value& Set(std::string key, Value value);
  Value& Push(Value value);

  // JSON-like text for test failure output: {"type":"Response","volume":0.5,"ok":true}.
  // Doubles always show a fraction or exponent (1.0), so an int32 1 and a double 1.0 differ;
  // undefined shows as undefined, an array buffer as ArrayBuffer(n bytes).
  std::string ToString() const;

  // Deep equality. Types must match exactly (int32 1 != double 1.0). Dictionaries compare as
  // key sets (order ignored); arrays element by element. Doubles compare with ==, so NaN != NaN.
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  Type type_ = Type::kUndefined;
  bool bool_ = false;
  int32_t int_ = 0;
  double double_ = 0.0;
  std::string string_;
  Items items_;
  Entries entries_;
  Bytes bytes_;
};

std::ostream& operator<<(std::ostream& os, const Value& value);
// GoogleTest prints values with this.
void PrintTo(const Value& value, std::ostream* os);

}  // namespace wfhost

#endif  // WFHOST_VALUE_H_
