#include "request_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace wfhost_tool {
namespace {

using Json = nlohmann::ordered_json;

wfhost::Value FromJson(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null:
      return wfhost::Value::Null();
    case Json::value_t::boolean:
      return wfhost::Value(json.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      if (json.is_number_unsigned()) {
        const uint64_t n = json.get<uint64_t>();
        if (n <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
          return wfhost::Value(static_cast<int32_t>(n));
        }
        return wfhost::Value(static_cast<double>(n));
      }
      const int64_t n = json.get<int64_t>();
      if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
        return wfhost::Value(static_cast<int32_t>(n));
      }
      return wfhost::Value(static_cast<double>(n));
    }
    case Json::value_t::number_float:
      return wfhost::Value(json.get<double>());
    case Json::value_t::string:
      return wfhost::Value(json.get<std::string>());
    case Json::value_t::array: {
      wfhost::Value::Items items;
      for (const Json& item : json) items.push_back(FromJson(item));
      return wfhost::Value::Array(std::move(items));
    }
    case Json::value_t::object: {
      wfhost::Value::Entries entries;
      for (auto it = json.begin(); it != json.end(); ++it) entries.emplace_back(it.key(), FromJson(it.value()));
      return wfhost::Value::Dict(std::move(entries));
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
      break;
  }
  return wfhost::Value::Null();
}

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

bool ReadRequestFile(const std::string& path, std::vector<wfhost::Value>* messages,
                     std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the request file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  Json json;
  try {
    json = Json::parse(text.str());
  } catch (const Json::parse_error& e) {
    // e.what() reads "[json.exception.parse_error.101] parse error at line 3, column 5: ...".
    std::string reason = e.what();
    const size_t cut = reason.find("] ");
    if (cut != std::string::npos) reason = reason.substr(cut + 2);
    *error = "the request file " + path + " is not valid JSON: " + reason;
    return false;
  }
  if (!json.is_array()) {
    *error = "the request file " + path + " must hold a JSON array of page messages, e.g. "
             "[{\"type\": \"Request\", \"command\": \"GetAllDevices\"}]";
    return false;
  }
  messages->clear();
  for (const Json& message : json) messages->push_back(FromJson(message));
  return true;
}

std::string ValueToJson(const wfhost::Value& value) {
  // Bytes that are not UTF-8 show as U+FFFD rather than failing the whole line.
  return ToJson(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace wfhost_tool
