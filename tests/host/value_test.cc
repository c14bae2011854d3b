// wfhost::Value: builders, text form, equality, and the trip into the var store and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ppapi/c/ppb_var.h"
#include "wfhost/host.h"
#include "wfhost/value.h"

namespace {

using wfhost::Value;

// The text keeps types apart: the double 1.0 prints with its ".0" where an integer would not.
// Quotes, backslashes and control characters are escaped, UTF-8 passes through, and a buffer shows
// only its size.
TEST(Value, ToStringShowsEveryType) {
  struct Case {
    Value value;
    std::string text;
  };
  const Case cases[] = {
      {Value(), "undefined"},
      {Value::Null(), "null"},
      {Value(true), "true"},
      {Value(-7), "-7"},
      {Value(1.0), "1.0"},
      {Value(0.1), "0.1"},
      {Value(std::nan("")), "NaN"},
      {Value("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\""},
      {Value("h\xC3\xA9"), "\"h\xC3\xA9\""},
      {Value::Array({1, "x", Value::Null()}), "[1,\"x\",null]"},
      {Value::Dict({{"type", "Request"}, {"volume", 0.5}, {"list", Value::Array()}}),
       "{\"type\":\"Request\",\"volume\":0.5,\"list\":[]}"},
      {Value::ArrayBuffer({1, 2, 3}), "ArrayBuffer(3 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text);
}

TEST(Value, DictionaryKeepsFirstPositionAndLastValue) {
  // The second "a" overwrites the value 1 with 3 in the first slot, so two entries remain, in the
  // order a, b.
  Value d = Value::Dict({{"a", 1}, {"b", 2}, {"a", 3}});
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d.entries()[0].first, "a");
  EXPECT_EQ(d.Get("a"), Value(3));
  // Set returns the dictionary, so calls can be chained. Replacing "b" keeps its place and the new
  // "c" goes to the end.
  d.Set("b", "two").Set("c", true);
  EXPECT_EQ(d.ToString(), "{\"a\":3,\"b\":\"two\",\"c\":true}");
  EXPECT_TRUE(d.Get("missing").is_undefined());
  EXPECT_TRUE(Value(5).Get("a").is_undefined()) << "lookups on a non-dictionary are harmless";
  EXPECT_TRUE(Value::Array({1}).At(3).is_undefined());
}

TEST(Value, EqualityIsDeepStrictInTypeAndIgnoresKeyOrder) {
  EXPECT_EQ(Value::Dict({{"a", 1}, {"b", Value::Array({true})}}),
            Value::Dict({{"b", Value::Array({true})}, {"a", 1}}));
  // An integer and a double of equal value are different values, so a type changed on the way
  // through the var store would be noticed.
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value::Dict({{"a", 1}}), Value::Dict({{"a", 1}, {"b", 1}}));
  EXPECT_NE(Value::Array({1, 2}), Value::Array({2, 1}));
  EXPECT_NE(Value(), Value::Null());
  EXPECT_NE(Value("1"), Value(1));
}

TEST(Value, NumberReadersConvertSafely) {
  // Conversion cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. What does not fit an int, such
  // as 1e12 or NaN, gives 0, and strings are not parsed.
  EXPECT_EQ(Value(2.9).AsInt(), 2);
  EXPECT_EQ(Value(-2.9).AsInt(), -2);
  EXPECT_EQ(Value(1e12).AsInt(), 0);
  EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).AsInt(), 0);
  EXPECT_EQ(Value(7).AsDouble(), 7.0);
  EXPECT_EQ(Value("7").AsInt(), 0);
  EXPECT_EQ(Value(7).AsString(), "");
}

TEST(Value, RoundTripsThroughTheVarStore) {
  wfhost::Host host;
  // The tree holds what is easily lost on the way: nesting, multi-byte text, undefined next to
  // null, and a NUL inside a string, which needs the explicit length 8 to get past the
  // constructor.
  const Value original = Value::Dict({
      {"type", "Response"},
      {"devices",
       Value::Array({Value::Dict({{"id", "cam0"}, {"name", "Camera \xE2\x80\x94 front"}}),
                     Value::Dict({{"id", std::string("nul\0byte", 8)}})})},
      {"volume", 0.25},
      {"count", 2},
      {"ok", false},
      {"nothing", Value::Null()},
      {"unset", Value()},
      {"raw", Value::ArrayBuffer({0, 255, 7})},
  });
  // The caller owns one reference to the returned root and must release it; VarToValue copies the
  // contents out and leaves that reference alone.
  const PP_Var var = host.ValueToVar(original);
  EXPECT_EQ(var.type, PP_VARTYPE_DICTIONARY);
  EXPECT_GT(host.LiveVarCount(), 0);
  const std::optional<Value> back = host.VarToValue(var);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, original);
  // Equality ignores key order, so the order has to be checked through the text.
  EXPECT_EQ(back->ToString(), original.ToString()) << "key order survives the trip";

  const auto* var_iface = wfhost::Host::BrowserInterfaceAs<PPB_Var_1_2>("PPB_Var;1.2");
  ASSERT_NE(var_iface, nullptr);
  var_iface->Release(var);
  EXPECT_EQ(host.LiveVarCount(), 0) << "releasing the root frees the whole graph";
}

}  // namespace
