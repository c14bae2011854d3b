// The bridge's value encoding: every page value type both ways, the forms plain JSON loses
// (int32 against double, undefined, non-finite doubles, -0, array buffers), key order, and
// the malformed encodings that must be refused with a reason.
#include "value_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using wfhost::Value;
using wfserve::JsonToValue;
using wfserve::ValueToJson;

// Plain dump() is compact and throws on invalid UTF-8, so the test with broken strings calls dump
// itself with another error handler.
std::string Encode(const Value& value) { return ValueToJson(value).dump(); }

// The wire text serves twice: as the exact output expected from encoding and as the input for
// decoding.
struct RoundTrip {
  const char* name;
  Value value;
  const char* wire;
};

TEST(ValueJsonTest, EachTypeHasOneWireFormAndComesBackAsItself) {
  const double inf = std::numeric_limits<double>::infinity();
  // A bare number is an int32 and a double is tagged, so 1 and 1.0 stay apart. Arrays carry "a"
  // because the tagged forms are arrays themselves; objects need no tag, even with a key named
  // "d". For the buffer, 00 FF 10 fills four base64 characters, AP8Q, and the single byte 80 left
  // over gives gA==.
  const RoundTrip cases[] = {
      {"null", Value::Null(), "null"},
      {"true", Value(true), "true"},
      {"int", Value(int32_t{7}), "7"},
      {"int min", Value(std::numeric_limits<int32_t>::min()), "-2147483648"},
      {"double with a fraction", Value(0.5), R"(["d",0.5])"},
      {"integral double stays a double", Value(1.0), R"(["d",1.0])"},
      {"negative zero", Value(-0.0), R"(["d","-0"])"},
      {"infinity", Value(inf), R"(["d","Infinity"])"},
      {"minus infinity", Value(-inf), R"(["d","-Infinity"])"},
      {"undefined", Value::Undefined(), R"(["u"])"},
      {"string", Value("caf\xC3\xA9 \xE2\x9C\x93"), "\"caf\xC3\xA9 \xE2\x9C\x93\""},
      {"empty array", Value::Array(), R"(["a"])"},
      {"nested", Value::Array({Value::Array({1, 2.5}), Value::Dict({{"k", Value::Undefined()}})}),
       R"(["a",["a",1,["d",2.5]],{"k":["u"]}])"},
      {"dictionary keeps key order",
       Value::Dict({{"type", "Response"}, {"command", "X"}, {"a", 1}}),
       R"({"type":"Response","command":"X","a":1})"},
      {"a key that looks like a tag", Value::Dict({{"d", 1}, {"u", Value::Null()}}),
       R"({"d":1,"u":null})"},
      {"array buffer", Value::ArrayBuffer({0x00, 0xFF, 0x10, 0x80}), R"(["b","AP8QgA=="])"},
      {"empty array buffer", Value::ArrayBuffer({}), R"(["b",""])"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(c.value), c.wire);
    Value back;
    std::string error;
    ASSERT_TRUE(JsonToValue(Json::parse(c.wire), &back, &error)) << error;
    EXPECT_EQ(back, c.value) << back.ToString();
    // -0.0 == 0.0 holds, so the equality above cannot see a lost sign; signbit can.
    if (c.value.is_double()) {
      EXPECT_EQ(std::signbit(back.AsDouble()), std::signbit(c.value.AsDouble()));
    }
    // Encoding again compares text, which pins the key order whatever Value's own equality looks
    // at.
    if (c.value.is_dict()) {
      EXPECT_EQ(Encode(back), c.wire) << "order survives the way back";
    }
  }
}

// Kept out of the table above because NaN is unequal to itself, so the round trip's equality check
// would fail even on a correct result.
TEST(ValueJsonTest, NaNTravelsAsItsName) {
  EXPECT_EQ(Encode(Value(std::numeric_limits<double>::quiet_NaN())), R"(["d","NaN"])");
  Value back;
  std::string error;
  ASSERT_TRUE(JsonToValue(Json::parse(R"(["d","NaN"])"), &back, &error)) << error;
  EXPECT_TRUE(back.is_double());
  EXPECT_TRUE(std::isnan(back.AsDouble()));
}

TEST(ValueJsonTest, PageDoublesReadAsDoublesWhateverTheirJsonSpelling) {
  // A page's JSON.stringify writes 2 for 2.0 and 1e+21 for large numbers.
  const std::pair<const char*, double> cases[] = {
      {R"(["d",2])", 2.0},
      {R"(["d",1e+21])", 1e21},
      {R"(["d",-3])", -3.0},
      {R"(["d",9007199254740993])", 9007199254740992.0}};
  // The JSON parser reads 2 and -3 as integers, so the tag must decide the type. 9007199254740993
  // is 2^53 + 1, which no double can hold; it rounds to the even neighbour, 9007199254740992.
  for (const auto& c : cases) {
    Value back;
    std::string error;
    ASSERT_TRUE(JsonToValue(Json::parse(c.first), &back, &error)) << c.first << ": " << error;
    EXPECT_TRUE(back.is_double()) << c.first;
    EXPECT_EQ(back.AsDouble(), c.second) << c.first;
  }
}

TEST(ValueJsonTest, ModuleStringsThatAreNotUtf8StillMakeValidJson) {
  // The replace handler acts while dumping: FF and FE can occur nowhere in UTF-8, so each becomes
  // its own U+FFFD, the bytes EF BF BD. The strict default would throw instead.
  const std::string text = ValueToJson(Value(std::string("ok \xFF\xFE end")))
                               .dump(-1, ' ', false, Json::error_handler_t::replace);
  EXPECT_EQ(text, "\"ok \xEF\xBF\xBD\xEF\xBF\xBD end\"");
}

struct Malformed {
  const char* wire;
  const char* reason;
};

TEST(ValueJsonTest, MalformedEncodingsAreRefusedWithWhereAndWhy) {
  // Every text here is valid JSON, so the parse succeeds and the refusal comes from JsonToValue.
  // The two integers lie one step beyond each int32 limit. In the last case the path ends in 0
  // although 1.5 is at JSON index 1: the index counts elements after the "a" tag.
  const Malformed cases[] = {
      {"1.5", "bare number with a fraction"},
      {"2147483648", "outside the int32 range"},
      {"-2147483649", "outside the int32 range"},
      {"[]", "without a tag"},
      {"[1, 2]", "without a tag"},
      {R"(["x"])", "unknown tagged form"},
      {R"(["u", 1])", "unknown tagged form"},
      {R"(["d"])", "unknown tagged form"},
      {R"(["d", "1.5"])", "[\"d\", x] wants"},
      {R"(["d", null])", "[\"d\", x] wants"},
      {R"(["b", "abc"])", "base64"},
      {R"(["b", "ab=c"])", "base64"},
      {R"(["b", 12])", "unknown tagged form"},
      {R"({"a": {"b": ["a", 1.5]}})", "/a/b/0"},
  };
  for (const Malformed& c : cases) {
    // Fresh for each case, so a reason left by an earlier one cannot satisfy the match.
    Value out;
    std::string error;
    EXPECT_FALSE(JsonToValue(Json::parse(c.wire), &out, &error)) << c.wire;
    EXPECT_THAT(error, HasSubstr(c.reason)) << c.wire;
  }
}

TEST(ValueJsonTest, DepthIsBoundedOnTheWayIn) {
  // Builds depth arrays around a single 1: nested(2) is ["a",["a",1]].
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"(["a",)";
    text += "1";
    for (int i = 0; i < depth; ++i) text += "]";
    return Json::parse(text);
  };
  Value out;
  std::string error;
  // The limit itself is accepted and one more is refused, so the innermost number does not count
  // as a level.
  EXPECT_TRUE(JsonToValue(nested(wfserve::kMaxValueDepth), &out, &error)) << error;
  EXPECT_FALSE(JsonToValue(nested(wfserve::kMaxValueDepth + 1), &out, &error));
  EXPECT_THAT(error, HasSubstr("nested deeper than"));
  // Far deeper than any stack could take by recursion: refused, not a crash.
  EXPECT_FALSE(JsonToValue(nested(100000), &out, &error));
}

TEST(ValueJsonTest, Base64HandlesEveryTailLength) {
  // Lengths 0 to 11 meet each remainder modulo 3 four times, the empty input included.
  for (size_t n = 0; n < 12; ++n) {
    Value::Bytes bytes;
    // Spreads the values over the byte range and wraps: i = 7 gives 270, stored as 14.
    for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
    Value::Bytes back;
    ASSERT_TRUE(wfserve::Base64Decode(wfserve::Base64Encode(bytes), &back)) << n;
    EXPECT_EQ(back, bytes) << n;
  }
  // Fixed texts are needed too, since a mistake shared by encoder and decoder would survive the
  // round trip. Three bytes need no padding, two need one "=" and one needs two.
  EXPECT_EQ(wfserve::Base64Encode({'M', 'a', 'n'}), "TWFu");
  EXPECT_EQ(wfserve::Base64Encode({'M', 'a'}), "TWE=");
  EXPECT_EQ(wfserve::Base64Encode({'M'}), "TQ==");
}

}  // namespace
