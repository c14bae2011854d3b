// The var store through the PPB_Var, PPB_VarArray and PPB_VarDictionary tables a module gets.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ppapi/c/ppb_var.h"
#include "ppapi/c/ppb_var_array.h"
#include "ppapi/c/ppb_var_dictionary.h"
#include "wfhost/host.h"

namespace {

// Tests create and release vars through the module's tables and then compare the host's live
// count, so a reference leaked or dropped too often shows up as a wrong number.
class VarTest : public ::testing::Test {
 protected:
  // The length is passed explicitly, so strings with NUL bytes inside arrive whole. The caller
  // owns the returned reference.
  PP_Var Str(const std::string& s) {
    return var_->VarFromUtf8(s.data(), static_cast<uint32_t>(s.size()));
  }
  std::string Text(PP_Var v) {
    uint32_t length = 0;
    // The bytes belong to the var store, so they are copied into a std::string before the caller
    // releases the var.
    const char* data = var_->VarToUtf8(v, &length);
    return data ? std::string(data, length) : std::string("<not a string>");
  }

  wfhost::Host host_;
  const PPB_Var_1_2* var_ = wfhost::Host::BrowserInterfaceAs<PPB_Var_1_2>("PPB_Var;1.2");
  const PPB_VarArray_1_0* array_ =
      wfhost::Host::BrowserInterfaceAs<PPB_VarArray_1_0>("PPB_VarArray;1.0");
  const PPB_VarDictionary_1_0* dict_ =
      wfhost::Host::BrowserInterfaceAs<PPB_VarDictionary_1_0>("PPB_VarDictionary;1.0");
};

TEST_F(VarTest, VarFromUtf8AcceptsOnlyValidUtf8) {
  struct Case {
    const char* label;
    std::string bytes;
    bool valid;
  };
  // The rejected cases cover separate rules: more bytes than a character needs (C0 AF would be a
  // slash), surrogates, code points past the Unicode limit, a sequence that stops early, and bytes
  // that cannot start a character.
  const Case cases[] = {
      {"ascii", "channel", true},
      {"two-byte", "caf\xC3\xA9", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"embedded NUL", std::string("a\0b", 3), true},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut off", "ab\xE2\x82", false},
      {"lone continuation", "\x80", false},
      {"0xFF", "\xFF", false},
  };
  for (const Case& c : cases) {
    const PP_Var v = Str(c.bytes);
    if (c.valid) {
      EXPECT_EQ(v.type, PP_VARTYPE_STRING) << c.label;
      EXPECT_EQ(Text(v), c.bytes) << c.label;
    } else {
      EXPECT_EQ(v.type, PP_VARTYPE_NULL) << c.label;
    }
    // Rejected input gave a null var, which carries no reference, so the release is right for both
    // outcomes.
    var_->Release(v);
  }
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(VarTest, EmptyStringsAndNonStrings) {
  const PP_Var empty = var_->VarFromUtf8(nullptr, 0);  // the pointer is not read for length 0
  ASSERT_EQ(empty.type, PP_VARTYPE_STRING);
  // A starting value of 99 shows that the call itself writes the 0, here for an empty string and
  // below for vars that are no strings.
  uint32_t length = 99;
  EXPECT_NE(var_->VarToUtf8(empty, &length), nullptr) << "a valid empty string is not NULL";
  EXPECT_EQ(length, 0u);
  var_->Release(empty);

  // Only the array in this list is counted and really needs the release; for the plain values it
  // does nothing.
  for (const PP_Var v : {PP_MakeInt32(3), PP_MakeNull(), PP_MakeUndefined(), array_->Create()}) {
    length = 99;
    EXPECT_EQ(var_->VarToUtf8(v, &length), nullptr);
    EXPECT_EQ(length, 0u);
    var_->Release(v);
  }
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(VarTest, Version10TakesTheModuleFirst) {
  const auto* v10 = wfhost::Host::BrowserInterfaceAs<PPB_Var_1_0>("PPB_Var;1.0");
  ASSERT_NE(v10, nullptr);
  const PP_Var v = v10->VarFromUtf8(wfhost::Host::kModuleId, "abc", 3);
  EXPECT_EQ(Text(v), "abc");
  v10->Release(v);
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(VarTest, ReferenceCountsDecideLifetime) {
  const PP_Var v = Str("shared");
  EXPECT_NE(v.value.as_id, 0);
  var_->AddRef(v);
  var_->Release(v);
  EXPECT_EQ(Text(v), "shared") << "one reference is left";
  var_->Release(v);
  EXPECT_EQ(host_.LiveVarCount(), 0);
  EXPECT_EQ(Text(v), "<not a string>") << "a dead id reads as nothing, not garbage";
  // The reads of a dead id above count no stray reference; only AddRef and Release on a dead id
  // can.
  EXPECT_EQ(host_.StrayReferenceCount(), 0);
  var_->Release(v);  // a stray release of a dead id is harmless, and counted
  var_->AddRef(PP_MakeInt32(1));
  var_->Release(PP_MakeDouble(2.0));
  EXPECT_EQ(host_.LiveVarCount(), 0);
  EXPECT_EQ(host_.StrayReferenceCount(), 1) << "plain values carry no reference to count";
}

// Eight threads with 2000 rounds each make 16000 balanced AddRef and Release pairs on one shared
// string, while every thread also creates and frees strings of its own. A lost count update would
// show as a wrong live count or a dead shared string.
TEST_F(VarTest, ManyThreadsCreateAndReleaseStrings) {
  const PP_Var shared = Str("shared by every thread");
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t; the other
    // captures are references, which stay valid because all threads are joined before the test
    // ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const std::string text = std::to_string(t) + ":" + std::to_string(i);
        const PP_Var v = Str(text);
        var_->AddRef(shared);
        // Mismatches are added up in an atomic and checked once after the join.
        if (Text(v) != text) ++wrong;
        var_->Release(v);
        var_->Release(shared);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(host_.LiveVarCount(), 1);
  EXPECT_EQ(Text(shared), "shared by every thread");
  var_->Release(shared);
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(VarTest, ArraysGrowOnSetAndHoldTheirOwnReferences) {
  const PP_Var a = array_->Create();
  EXPECT_EQ(array_->GetLength(a), 0u);
  const PP_Var s = Str("third");
  // Setting index 2 of an empty array makes its length 3, with undefined at 0 and 1.
  EXPECT_EQ(array_->Set(a, 2, s), PP_TRUE);
  var_->Release(s);  // the array keeps its own
  EXPECT_EQ(array_->GetLength(a), 3u);
  EXPECT_EQ(array_->Get(a, 0).type, PP_VARTYPE_UNDEFINED) << "the gap is filled with undefined";
  // Get hands the caller a reference of its own for a counted value, hence the release below. The
  // undefined results around it carry none.
  const PP_Var third = array_->Get(a, 2);
  EXPECT_EQ(Text(third), "third");
  var_->Release(third);
  EXPECT_EQ(array_->Get(a, 3).type, PP_VARTYPE_UNDEFINED) << "past the end";

  // Cutting the length to 1 drops index 2, the last holder of "third", so only the array itself is
  // still live.
  EXPECT_EQ(array_->SetLength(a, 1), PP_TRUE);
  EXPECT_EQ(host_.LiveVarCount(), 1) << "shrinking released the string";
  EXPECT_EQ(array_->SetLength(a, 4), PP_TRUE);
  // Growing again fills with undefined; the dropped string does not return.
  EXPECT_EQ(array_->Get(a, 3).type, PP_VARTYPE_UNDEFINED);

  EXPECT_EQ(array_->Set(PP_MakeInt32(1), 0, PP_MakeInt32(1)), PP_FALSE);
  const PP_Var not_array = Str("x");
  EXPECT_EQ(array_->GetLength(not_array), 0u);
  var_->Release(not_array);
  var_->Release(a);
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(VarTest, DictionaryKeysCompareByContentAndKeepInsertionOrder) {
  const PP_Var d = dict_->Create();
  const char* const names[] = {"zeta", "alpha", "mid"};
  for (int i = 0; i < 3; ++i) {
    const PP_Var key = Str(names[i]);
    EXPECT_EQ(dict_->Set(d, key, PP_MakeInt32(i)), PP_TRUE);
    // The key var can go at once, because the dictionary finds its entries by the text and not by
    // the var's id.
    var_->Release(key);
  }
  // A different var with the same content names the same entry.
  const PP_Var alpha = Str("alpha");
  EXPECT_EQ(dict_->HasKey(d, alpha), PP_TRUE);
  const PP_Var value = Str("replaced");
  EXPECT_EQ(dict_->Set(d, alpha, value), PP_TRUE);
  var_->Release(value);
  const PP_Var got = dict_->Get(d, alpha);
  EXPECT_EQ(Text(got), "replaced");
  var_->Release(got);

  // The key list is a new array owned by the caller, and each key read from it is a further
  // reference to release.
  const PP_Var keys = dict_->GetKeys(d);
  ASSERT_EQ(array_->GetLength(keys), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const PP_Var k = array_->Get(keys, i);
    EXPECT_EQ(Text(k), names[i]) << "replacing a value keeps the key's place";
    var_->Release(k);
  }
  var_->Release(keys);

  dict_->Delete(d, alpha);
  EXPECT_EQ(dict_->HasKey(d, alpha), PP_FALSE);
  EXPECT_EQ(dict_->Get(d, alpha).type, PP_VARTYPE_UNDEFINED);
  var_->Release(alpha);

  EXPECT_EQ(dict_->Set(d, PP_MakeInt32(1), PP_MakeInt32(1)), PP_FALSE) << "keys are strings";
  EXPECT_EQ(dict_->Get(d, PP_MakeInt32(1)).type, PP_VARTYPE_UNDEFINED);
  // A value that is no dictionary gives null here, not an empty array.
  EXPECT_EQ(dict_->GetKeys(PP_MakeInt32(1)).type, PP_VARTYPE_NULL);
  var_->Release(d);
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(VarTest, NestedContainersDieWithTheirLastOwner) {
  const PP_Var outer = dict_->Create();
  const PP_Var inner = array_->Create();
  const PP_Var leaf = Str("leaf");
  array_->Set(inner, 0, leaf);
  const PP_Var key = Str("inner");
  dict_->Set(outer, key, inner);
  var_->Release(key);
  var_->Release(leaf);
  var_->Release(inner);
  // The test now holds only outer, which keeps inner, which keeps leaf: three live vars. The
  // released key var is not among them, so the dictionary holds the key's text rather than the
  // var.
  EXPECT_EQ(host_.LiveVarCount(), 3);
  var_->Release(outer);
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(VarTest, ResourceVarsNeedALiveResource) {
  // No resource with this id exists, so the result is null and there is nothing to release.
  EXPECT_EQ(var_->VarFromResource(4242).type, PP_VARTYPE_NULL);
  EXPECT_EQ(var_->VarToResource(PP_MakeInt32(1)), 0);
  const PP_Var s = Str("not a resource");
  EXPECT_EQ(var_->VarToResource(s), 0);
  var_->Release(s);
}

}  // namespace
