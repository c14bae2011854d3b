/*
 * Turns one JSON text from the page into a ClientMessage and builds the texts and binary pictures
 * that go back. ParseClientMessage checks the JSON and its "op", then lets the small readers above
 * it fill in the fields that op uses; the first one that fails sets the error and ends the parse.
 * The builders for text messages go through Dump, so they share one output format and one
 * treatment of bad UTF-8. Nothing here keeps state between calls.
 */
#include "bridge_protocol.h"

#include <cstdlib>
#include <cstring>

#include "value_json.h"

namespace wfserve {
namespace {

using Json = nlohmann::ordered_json;

// A number written as 5.0 is refused, since the parser stores it as a float. An unsigned value
// above the int64_t range turns negative in the conversion and fails the lower bound, so the cast
// to int32_t below sees 0 to kMaxDevicePixels only.
bool ReadSize(const Json& object, const char* key, int32_t* out, std::string* error) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer() || it->get<int64_t>() < 0 ||
      it->get<int64_t>() > kMaxDevicePixels) {
    *error = std::string("\"") + key + "\" must be an integer from 0 to " +
             std::to_string(kMaxDevicePixels);
    return false;
  }
  *out = static_cast<int32_t>(it->get<int64_t>());
  return true;
}

// On failure the view may already hold the new width or height, so callers must drop it when this
// answers false.
bool ReadView(const Json& object, ElementView* view, std::string* error) {
  if (!ReadSize(object, "width", &view->width, error) ||
      !ReadSize(object, "height", &view->height, error))
    return false;
  const auto it = object.find("scale");
  // A missing or non-numeric scale becomes 0.0, which the range check below then refuses with the
  // same message.
  const double scale = it != object.end() && it->is_number() ? it->get<double>() : 0.0;
  if (!(scale >= 0.25 && scale <= 8.0)) {
    *error = "\"scale\" must be a number from 0.25 to 8";
    return false;
  }
  // The limit applies to device pixels, rounded up. At scale 1.5 a width of 2730 gives 4095 and
  // passes, while 2731 gives 4096.5, rounds up to 4097 and is refused.
  if (std::ceil(view->width * scale) > kMaxDevicePixels ||
      std::ceil(view->height * scale) > kMaxDevicePixels) {
    *error = "the element is larger than " + std::to_string(kMaxDevicePixels) +
             " device pixels on a side";
    return false;
  }
  view->scale = static_cast<float>(scale);
  return true;
}

bool ReadAttributes(const Json& object, wfhost::Attributes* attributes, std::string* error) {
  const auto it = object.find("attributes");
  if (it == object.end() || !it->is_array() || it->size() > kMaxAttributes) {
    *error = "\"attributes\" must be an array of at most " + std::to_string(kMaxAttributes) +
             " [name, value] pairs";
    return false;
  }
  // Pairs are appended in page order with repeats kept. A bad pair stops the loop but leaves the
  // earlier ones in the list.
  for (const Json& pair : *it) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      *error = "each attribute must be a [name, value] pair of strings";
      return false;
    }
    attributes->emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return true;
}

// Writes compact JSON on one line. Without the replace handler, dump would throw on invalid UTF-8.
std::string Dump(const Json& json) {
  // A module's string may hold bytes that are not UTF-8; they travel as U+FFFD.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const char* LevelName(PP_LogLevel level) {
  switch (level) {
    case PP_LOGLEVEL_TIP:
      return "info";
    case PP_LOGLEVEL_WARNING:
      return "warn";
    case PP_LOGLEVEL_ERROR:
      return "error";
    // Levels outside the four named ones are also shown as "log".
    case PP_LOGLEVEL_LOG:
    default:
      return "log";
  }
}

// Writes the low byte first whatever the host's byte order: 0x31504657 becomes the bytes 57 46 50
// 31, which read "WFP1".
void PutUint32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

// The message is reset once an "op" string is found and may be half filled when this answers
// false, so use it only on true.
bool ParseClientMessage(std::string_view text, ClientMessage* message, std::string* error) {
  // With exceptions off, a syntax error yields a discarded value instead of a throw.
  const Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    *error = "not JSON";
    return false;
  }
  if (!json.is_object()) {
    *error = "not a JSON object";
    return false;
  }
  const auto op = json.find("op");
  if (op == json.end() || !op->is_string()) {
    *error = "no \"op\"";
    return false;
  }
  const std::string& name = op->get_ref<const std::string&>();
  *message = ClientMessage();
  if (name == "create") {
    message->op = ClientMessage::Op::kCreate;
    return ReadAttributes(json, &message->attributes, error) &&
           ReadView(json, &message->view, error);
  }
  if (name == "view") {
    message->op = ClientMessage::Op::kView;
    return ReadView(json, &message->view, error);
  }
  if (name == "message") {
    message->op = ClientMessage::Op::kMessage;
    const auto value = json.find("value");
    if (value == json.end()) {
      *error = "\"message\" without a \"value\"";
      return false;
    }
    return JsonToValue(*value, &message->value, error);
  }
  if (name == "ack") {
    message->op = ClientMessage::Op::kAck;
    const auto sequence = json.find("sequence");
    // The parser stores integers without a minus sign as unsigned, so -1, 1.5 and "1" are all
    // refused here.
    if (sequence == json.end() || !sequence->is_number_unsigned()) {
      *error = "\"ack\" wants the picture's \"sequence\"";
      return false;
    }
    message->sequence = sequence->get<uint64_t>();
    return true;
  }
  if (name == "scenario") {
    message->op = ClientMessage::Op::kScenario;
    const auto id = json.find("id");
    const auto action = json.find("action");
    if (id == json.end() || !id->is_number_unsigned() || action == json.end() ||
        !action->is_object()) {
      *error = "\"scenario\" wants an \"id\" and an \"action\" object";
      return false;
    }
    message->sequence = id->get<uint64_t>();
    // The action is kept as text again, so whoever receives it parses it for itself.
    message->action = Dump(*action);
    return true;
  }
  *error = "unknown op \"" + name + "\"";
  return false;
}

std::string CreatedMessage(PP_Instance instance) {
  return Dump({{"op", "created"}, {"instance", instance}});
}

std::string RefusedMessage(const std::string& reason) {
  return Dump({{"op", "refused"}, {"reason", reason}});
}

std::string PageMessage(const wfhost::Value& value) {
  return Dump({{"op", "message"}, {"value", ValueToJson(value)}});
}

std::string ConsoleMessage(PP_LogLevel level, const std::string& text) {
  return Dump({{"op", "console"}, {"level", LevelName(level)}, {"text", text}});
}

std::string ErrorMessage(const std::string& text) {
  return Dump({{"op", "error"}, {"text", text}});
}

// A successful result is parsed so that it nests as JSON instead of travelling as a quoted string;
// text that does not parse is sent as an empty object.
std::string ScenarioResultMessage(uint64_t id, bool ok, const std::string& result_or_error) {
  if (!ok) return Dump({{"op", "scenario"}, {"id", id}, {"ok", false}, {"error", result_or_error}});
  Json result = Json::parse(result_or_error, nullptr, /*allow_exceptions=*/false);
  if (result.is_discarded()) result = Json::object();
  return Dump({{"op", "scenario"}, {"id", id}, {"ok", true}, {"result", result}});
}

// An empty picture is sent as the header alone, with width and height 0. A 2 by 3 picture takes 16
// + 2 * 3 * 4 = 40 bytes.
std::vector<uint8_t> PictureMessage(const wfhost::Picture& picture, uint64_t sequence) {
  const size_t pixels = picture.empty() ? 0
                                        : static_cast<size_t>(picture.width) *
                                              static_cast<size_t>(picture.height) * 4;
  std::vector<uint8_t> out(kPictureHeaderSize + pixels);
  PutUint32(out.data(), kPictureMagic);
  PutUint32(out.data() + 4, picture.empty() ? 0 : static_cast<uint32_t>(picture.width));
  PutUint32(out.data() + 8, picture.empty() ? 0 : static_cast<uint32_t>(picture.height));
  // Only the low 32 bits of the sequence fit in the header.
  PutUint32(out.data() + 12, static_cast<uint32_t>(sequence));
  // The buffer starts zeroed, so if the picture holds fewer bytes than its size calls for, the
  // pixels go out as zeros and nothing is read past its end.
  if (pixels > 0 && picture.rgba.size() >= pixels)
    std::memcpy(out.data() + kPictureHeaderSize, picture.rgba.data(), pixels);
  return out;
}

}  // namespace wfserve
