/*
 * Turns JSON text into page values and page values back into JSON. Reading goes from the file in
 * pieces to one string, then through a SAX parse whose events drive a builder that keeps its open
 * containers on an explicit stack. A builder event that returns false stops the parse, and the
 * builder's state then decides which error the caller gets. Writing goes the other way through a
 * JSON tree that is dumped as one line.
 */
#include "request_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

namespace wfhost_tool {
namespace {

using Json = nlohmann::ordered_json;

// Builds the messages from the parser's events with a stack of its own, so that nesting costs
// no recursion and stops at kMaxDepth, and each value is made once.
class MessageBuilder : public nlohmann::json_sax<Json> {
 public:
  // The vector belongs to the caller and must outlive the builder, which appends to it while the
  // parse runs.
  explicit MessageBuilder(std::vector<wfhost::Value>* messages) : messages_(messages) {}

  const std::string& error() const { return error_; }
  bool not_array() const { return not_array_; }

  bool null() override { return Add(wfhost::Value::Null()); }
  bool boolean(bool value) override { return Add(wfhost::Value(value)); }
  bool number_integer(number_integer_t n) override {
    // Negative integers arrive here and the others in number_unsigned, so both check the int32
    // range: -2147483648 stays an int32, while 2147483648 becomes a double.
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
      return Add(wfhost::Value(static_cast<int32_t>(n)));
    }
    return Add(wfhost::Value(static_cast<double>(n)));
  }
  bool number_unsigned(number_unsigned_t n) override {
    if (n <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return Add(wfhost::Value(static_cast<int32_t>(n)));
    return Add(wfhost::Value(static_cast<double>(n)));
  }
  // The parser reports numbers beyond the double range (1e400) as errors before this.
  bool number_float(number_float_t n, const string_t&) override { return Add(wfhost::Value(n)); }
  bool string(string_t& text) override { return Add(wfhost::Value(std::move(text))); }
  bool binary(binary_t&) override { return Add(wfhost::Value::Null()); }  // JSON text has none
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t& text) override {
    // The key waits in its dictionary's own frame, so it survives while a nested container is
    // built above it and is still there when that container is added.
    stack_.back().key = std::move(text);
    return true;
  }
  bool end_object() override {
    // The frame has to leave the stack before Add, which appends to whatever is on top: that must
    // be the parent, not the container just closed.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    return Add(wfhost::Value::Dict(std::move(frame.entries)));
  }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (stack_.empty()) return true;  // the file's own array: its messages are out already
    return Add(wfhost::Value::Array(std::move(frame.items)));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // e.what() reads "[json.exception.parse_error.101] parse error at line 3, column 5: ...".
    std::string reason = e.what();
    // Drops the library's bracketed tag and keeps the readable part; a text without the tag is
    // kept whole.
    const size_t cut = reason.find("] ");
    if (cut != std::string::npos) reason = reason.substr(cut + 2);
    error_ = "is not valid JSON: " + reason;
    return false;
  }

 private:
  // One open container. Only one of items and entries is filled, depending on dict; key is the
  // name the next value of a dictionary will get.
  struct Frame {
    bool dict = false;
    wfhost::Value::Items items;
    wfhost::Value::Entries entries;
    std::string key;
  };

  // Starts a container, or refuses it by returning false. A top-level object is refused at once,
  // before its contents are read.
  bool Open(bool dict) {
    if (stack_.empty() && dict) {
      not_array_ = true;
      return false;
    }
    // The file's array, then a message nested at most kMaxRequestDepth deep.
    if (stack_.size() > static_cast<size_t>(kMaxRequestDepth)) {
      error_ = "holds a message nested deeper than " + std::to_string(kMaxRequestDepth) + " levels";
      return false;
    }
    stack_.emplace_back();
    stack_.back().dict = dict;
    return true;
  }

  // Puts a finished value into the innermost open container. In [{"a":[1]}] the 1 goes to the
  // inner array, that array to the dictionary under "a", and the dictionary, with only the file's
  // array left open, to the messages. An empty stack means the file's top-level value is a scalar.
  bool Add(wfhost::Value value) {
    if (stack_.empty()) {
      not_array_ = true;
      return false;
    }
    Frame& top = stack_.back();
    if (stack_.size() == 1) {
      messages_->push_back(std::move(value));
    } else if (top.dict) {
      // Entries are appended in file order, without a check for a repeated key.
      top.entries.emplace_back(std::move(top.key), std::move(value));
    } else {
      top.items.push_back(std::move(value));
    }
    return true;
  }

  std::vector<wfhost::Value>* messages_;
  std::vector<Frame> stack_;
  std::string error_;
  bool not_array_ = false;
};

// Recurses once per nesting level of the value.
Json ToJson(const wfhost::Value& value) {
  using Type = wfhost::Value::Type;
  switch (value.type()) {
    case Type::kUndefined:
    case Type::kNull:
      return nullptr;
    case Type::kBool:
      return value.AsBool();
    case Type::kInt32:
      return value.AsInt();
    case Type::kDouble:
      return value.AsDouble();
    case Type::kString:
      return value.AsString();
    case Type::kArray: {
      Json array = Json::array();
      for (const wfhost::Value& item : value.items()) array.push_back(ToJson(item));
      return array;
    }
    case Type::kDictionary: {
      Json object = Json::object();
      // Assignment by key means a repeated key prints once, at its first position and with its
      // last value.
      for (const auto& entry : value.entries()) object[entry.first] = ToJson(entry.second);
      return object;
    }
    case Type::kArrayBuffer: {
      Json array = Json::array();
      for (uint8_t byte : value.AsBytes()) array.push_back(byte);
      return array;
    }
  }
  return nullptr;
}

}  // namespace

bool ParseRequests(std::string_view text, const std::string& path,
                   std::vector<wfhost::Value>* messages, std::string* error) {
  messages->clear();
  MessageBuilder builder(messages);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& e) {
    // An exception other than a reported syntax error is given the library's message form and sent
    // through the builder's handler, so its text is trimmed and stored like the rest.
    builder.parse_error(0, "", nlohmann::detail::other_error::create(501, e.what(), nullptr));
  }
  if (parsed) return true;
  // Messages completed before the error are already in the vector; dropping them keeps a failed
  // parse from delivering half a file.
  messages->clear();
  if (builder.not_array()) {
    *error = "the request file " + path +
             " must hold a JSON array of page messages, e.g. "
             "[{\"type\": \"Request\", \"command\": \"GetAllDevices\"}]";
  } else {
    *error = "the request file " + path + " " + builder.error();
  }
  return false;
}

bool ReadRequestFile(const std::string& path, std::vector<wfhost::Value>* messages,
                     std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the request file " + path + ": " + std::strerror(errno);
    return false;
  }
  // Read in pieces, so that an endless file (/dev/zero) stops at the limit.
  std::string text;
  char chunk[64 * 1024];
  // The last piece is usually short: read then fails but gcount is above zero, so the piece is
  // still appended. The next read yields nothing and ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    // Tested after each append, so the text exceeds the limit by at most one 64 KiB piece; a file
    // of exactly 64 MiB passes.
    if (text.size() > kMaxRequestFileBytes) {
      *error = "the request file " + path + " is larger than " +
               std::to_string(kMaxRequestFileBytes >> 20) + " MiB";
      return false;
    }
  }
  // End of file also ends the loop, and only bad() tells a real read error from it.
  if (in.bad()) {
    *error = "cannot read the request file " + path + ": " + std::strerror(errno);
    return false;
  }
  return ParseRequests(text, path, messages, error);
}

std::string ValueToJson(const wfhost::Value& value) {
  // Bytes that are not UTF-8 show as U+FFFD rather than failing the whole line.
  return ToJson(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace wfhost_tool
