// The bridge protocol between a page's stand-in element and the host: one WebSocket per
// element. Text messages are JSON objects with an "op"; the host's pictures are binary messages.
//
// Page to host:
//   {"op":"create","attributes":[["name","value"],...],"width":W,"height":H,"scale":S}
//       first and only once: make the instance with the element's attributes (element order,
//       repeats kept) and give it its first view (CSS pixels, device pixel ratio)
//   {"op":"view","width":W,"height":H,"scale":S}    the element's size or ratio changed
//   {"op":"message","value":V}                      element.postMessage(V) (V as in value_json.h)
//   {"op":"ack","sequence":N}                       picture N is on the canvas; send the next
//   {"op":"scenario","id":N,"action":{"do":...}}    change the simulated call (simulated_peers.h)
// Host to page:
//   {"op":"created","instance":I}                   the module accepted the element
//   {"op":"refused","reason":"..."}                 no instance; the host closes the socket
//   {"op":"message","value":V}                      the module posted V
//   {"op":"console","level":"log"|"warn"|"error"|"info","text":"..."}   a console line
//   {"op":"scenario","id":N,"ok":true,"result":{...}}   or "ok":false,"error":"...": the
//                                                   answer to scenario N
//   {"op":"error","text":"..."}                     the page broke the protocol; the host
//                                                   closes the socket and ends the instance
//   binary: a picture, 16-byte header then RGBA rows, top row first, 4 bytes a pixel:
//       uint32 little-endian magic kPictureMagic ("WFP1"), width, height, sequence
//
// Closing the socket (from either side, or a dropped connection) destroys the instance.
// Parsing and building are pure functions; any thread.
#ifndef WFSERVE_SRC_BRIDGE_PROTOCOL_H_
#define WFSERVE_SRC_BRIDGE_PROTOCOL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ppapi/c/ppb_console.h"
#include "wfhost/host.h"

namespace wfserve {

constexpr uint32_t kPictureMagic = 0x31504657;  // bytes "WFP1"
constexpr size_t kPictureHeaderSize = 16;
// Largest context side in device pixels a page may ask for.
constexpr int32_t kMaxDevicePixels = 4096;
// The picture message of the largest element: header and RGBA.
constexpr size_t kLargestPictureBytes =
    kPictureHeaderSize + size_t{kMaxDevicePixels} * size_t{kMaxDevicePixels} * 4;
constexpr size_t kMaxAttributes = 256;

struct ElementView {
  int32_t width = 0;  // CSS pixels
  int32_t height = 0;
  float scale = 1.0f;  // device pixels per CSS pixel
};

struct ClientMessage {
  enum class Op { kCreate, kView, kMessage, kAck, kScenario };
  Op op = Op::kMessage;
  wfhost::Attributes attributes;  // kCreate
  ElementView view;               // kCreate, kView
  wfhost::Value value;            // kMessage
  uint64_t sequence = 0;          // kAck; kScenario: the page's id of the action
  std::string action;             // kScenario: the action object, as JSON text
};

// Answers false with *error saying what is wrong for anything the bridge does not speak.
bool ParseClientMessage(std::string_view text, ClientMessage* message, std::string* error);

std::string CreatedMessage(PP_Instance instance);
std::string RefusedMessage(const std::string& reason);
std::string PageMessage(const wfhost::Value& value);
std::string ConsoleMessage(PP_LogLevel level, const std::string& text);
std::string ErrorMessage(const std::string& text);
// The answer to scenario action `id`: ok with the result object (JSON text), or the error.
std::string ScenarioResultMessage(uint64_t id, bool ok, const std::string& result_or_error);
std::vector<uint8_t> PictureMessage(const wfhost::Picture& picture, uint64_t sequence);

}  // namespace wfserve

#endif  // WFSERVE_SRC_BRIDGE_PROTOCOL_H_
