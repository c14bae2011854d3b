// The bridge protocol's text messages: what the page may send and how each fault is named, and
// the host's messages, console levels and picture layout.
#include "bridge_protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using ::testing::HasSubstr;
using wfhost::Value;
using wfserve::ClientMessage;
using wfserve::ParseClientMessage;

// The pairs travel as a JSON array because an object could not hold "channel" twice. Both values
// must come out, "a" before "type" and "b" after it; a parser that went through a map would lose
// one of them or the order.
TEST(BridgeProtocolTest, CreateKeepsAttributesInElementOrderWithRepeats) {
  ClientMessage m;
  std::string error;
  ASSERT_TRUE(ParseClientMessage(
      R"({"op":"create","attributes":[["channel","a"],["type","application/x-wrenfeather"],["channel","b"]],"width":640,"height":480,"scale":2})",
      &m, &error))
      << error;
  EXPECT_EQ(m.op, ClientMessage::Op::kCreate);
  const wfhost::Attributes expected = {
      {"channel", "a"}, {"type", "application/x-wrenfeather"}, {"channel", "b"}};
  EXPECT_EQ(m.attributes, expected);
  EXPECT_EQ(m.view.width, 640);
  EXPECT_EQ(m.view.height, 480);
  EXPECT_FLOAT_EQ(m.view.scale, 2.0f);
}

TEST(BridgeProtocolTest, ViewMessageAndAck) {
  // One message object takes all four parses, so after each parse only the fields which that op
  // carries are checked.
  ClientMessage m;
  std::string error;
  ASSERT_TRUE(ParseClientMessage(R"({"op":"view","width":0,"height":10,"scale":1.25})", &m, &error))
      << error;
  EXPECT_EQ(m.op, ClientMessage::Op::kView);
  // Zero is the lowest size accepted; the refusal table below has -1 turned away.
  EXPECT_EQ(m.view.width, 0);
  EXPECT_FLOAT_EQ(m.view.scale, 1.25f);
  ASSERT_TRUE(ParseClientMessage(
      R"({"op":"message","value":{"type":"Request","volume":["d",0.5]}})", &m, &error))
      << error;
  EXPECT_EQ(m.op, ClientMessage::Op::kMessage);
  // On the wire a double is tagged, so ["d",0.5] becomes the plain value 0.5. An untagged 1.5 is
  // refused below as a "bare number".
  EXPECT_EQ(m.value, Value::Dict({{"type", "Request"}, {"volume", 0.5}}));
  ASSERT_TRUE(ParseClientMessage(R"({"op":"ack","sequence":12})", &m, &error)) << error;
  EXPECT_EQ(m.op, ClientMessage::Op::kAck);
  EXPECT_EQ(m.sequence, 12u);
  ASSERT_TRUE(ParseClientMessage(
      R"({"op":"scenario","id":7,"action":{"do":"addUser","pattern":3}})", &m, &error))
      << error;
  EXPECT_EQ(m.op, ClientMessage::Op::kScenario);
  // A scenario's "id" arrives in the same field as an ack's "sequence".
  EXPECT_EQ(m.sequence, 7u);
  // The action is handed on as JSON text. Parsing both sides keeps key order and spacing out of
  // the comparison.
  EXPECT_EQ(nlohmann::json::parse(m.action),
            nlohmann::json::parse(R"({"do":"addUser","pattern":3})"));
}

TEST(BridgeProtocolTest, WhatTheBridgeDoesNotSpeakIsRefusedWithAReason) {
  // Each row pairs a message with a fragment of the expected reason, so the rest of the wording
  // may change. The device pixel row has sides that are in range by themselves: 3000 wide at scale
  // 2 makes 6000, over 4096. A height of 100000 is refused by its own range instead.
  const std::pair<const char*, const char*> cases[] = {
      {"", "not JSON"},
      {"{\"op\":", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {"\"create\"", "not a JSON object"},
      {"{}", "no \"op\""},
      {R"({"op":3})", "no \"op\""},
      {R"({"op":"destroy"})", "unknown op \"destroy\""},
      {R"({"op":"create","width":1,"height":1,"scale":1})", "\"attributes\" must be"},
      {R"({"op":"create","attributes":{"channel":"x"},"width":1,"height":1,"scale":1})",
       "\"attributes\" must be"},
      {R"({"op":"create","attributes":[["channel"]],"width":1,"height":1,"scale":1})",
       "[name, value] pair"},
      {R"({"op":"create","attributes":[["channel",5]],"width":1,"height":1,"scale":1})",
       "[name, value] pair"},
      {R"({"op":"create","attributes":[],"height":1,"scale":1})", "\"width\" must be"},
      {R"({"op":"view","width":-1,"height":1,"scale":1})", "\"width\" must be"},
      {R"({"op":"view","width":1.5,"height":1,"scale":1})", "\"width\" must be"},
      {R"({"op":"view","width":1,"height":100000,"scale":1})", "\"height\" must be"},
      {R"({"op":"view","width":1,"height":1})", "\"scale\" must be"},
      {R"({"op":"view","width":1,"height":1,"scale":0})", "\"scale\" must be"},
      {R"({"op":"view","width":1,"height":1,"scale":"2"})", "\"scale\" must be"},
      {R"({"op":"view","width":3000,"height":10,"scale":2})", "larger than 4096 device pixels"},
      {R"({"op":"message"})", "without a \"value\""},
      {R"({"op":"message","value":1.5})", "bare number"},
      {R"({"op":"ack"})", "\"sequence\""},
      {R"({"op":"ack","sequence":-1})", "\"sequence\""},
      {R"({"op":"scenario","action":{"do":"users"}})", "\"id\""},
      {R"({"op":"scenario","id":1,"action":"users"})", "\"action\" object"},
  };
  for (const auto& c : cases) {
    // Fresh for each row, so that a reason left by an earlier row cannot satisfy this one.
    ClientMessage m;
    std::string error;
    EXPECT_FALSE(ParseClientMessage(c.first, &m, &error)) << c.first;
    EXPECT_THAT(error, HasSubstr(c.second)) << c.first;
  }
  std::string too_many = R"({"op":"create","width":1,"height":1,"scale":1,"attributes":[)";
  // The <= is deliberate: it writes kMaxAttributes + 1 pairs, one more than allowed.
  for (size_t i = 0; i <= wfserve::kMaxAttributes; ++i)
    too_many += std::string(i ? "," : "") + R"(["a","b"])";
  too_many += "]}";
  ClientMessage m;
  std::string error;
  EXPECT_FALSE(ParseClientMessage(too_many, &m, &error));
}

TEST(BridgeProtocolTest, HostMessages) {
  using Json = nlohmann::json;
  // 65537 is 65536 + 1, so an instance number cut to 16 bits would show up as 1.
  EXPECT_EQ(Json::parse(wfserve::CreatedMessage(65537)),
            Json({{"op", "created"}, {"instance", 65537}}));
  EXPECT_EQ(Json::parse(wfserve::PageMessage(Value::Dict({{"volume", 1.0}}))),
            Json::parse(R"({"op":"message","value":{"volume":["d",1.0]}})"));
  const std::pair<PP_LogLevel, const char*> levels[] = {{PP_LOGLEVEL_LOG, "log"},
                                                        {PP_LOGLEVEL_WARNING, "warn"},
                                                        {PP_LOGLEVEL_ERROR, "error"},
                                                        {PP_LOGLEVEL_TIP, "info"}};
  for (const auto& l : levels) {
    EXPECT_EQ(Json::parse(wfserve::ConsoleMessage(l.first, "t")),
              Json({{"op", "console"}, {"level", l.second}, {"text", "t"}}));
  }
  // The last argument changes its role with the flag: on success it is JSON text, nested as an
  // object under "result"; on failure it is plain text, quoted under "error".
  EXPECT_EQ(Json::parse(wfserve::ScenarioResultMessage(3, true, R"({"uid":1001})")),
            Json::parse(R"({"op":"scenario","id":3,"ok":true,"result":{"uid":1001}})"));
  EXPECT_EQ(Json::parse(wfserve::ScenarioResultMessage(4, false, "no such user")),
            Json::parse(R"({"op":"scenario","id":4,"ok":false,"error":"no such user"})"));
}

TEST(BridgeProtocolTest, PictureIsAHeaderThenRgbaRowsTopFirst) {
  wfhost::Picture picture;
  picture.width = 3;
  picture.height = 2;
  // The 24 bytes count from 0 to 23, all different, so swapped channels or flipped rows cannot
  // pass unnoticed.
  for (int i = 0; i < 3 * 2 * 4; ++i) picture.rgba.push_back(static_cast<uint8_t>(i));
  const std::vector<uint8_t> bytes = wfserve::PictureMessage(picture, 0x01020304);
  // This must hold before the iterators below are formed: they reach 16 bytes in, then read 24
  // more.
  ASSERT_EQ(bytes.size(), 16u + 24u);
  const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 16);
  // Four letters, then width, height and the number passed in, each as four bytes with the lowest
  // first: 0x01020304 is written 4, 3, 2, 1.
  EXPECT_EQ(header, (std::vector<uint8_t>{'W', 'F', 'P', '1', 3, 0, 0, 0, 2, 0, 0, 0, 4, 3, 2, 1}));
  EXPECT_TRUE(std::equal(picture.rgba.begin(), picture.rgba.end(), bytes.begin() + 16));
}

}  // namespace
