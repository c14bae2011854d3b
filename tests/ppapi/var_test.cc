// pp::Var, pp::VarArray and pp::VarDictionary against the host's counted vars.
#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_array.h"
#include "ppapi/cpp/var_dictionary.h"
#include "wrapper_test.h"

namespace wf_test {
namespace {

class VarTest : public WrapperTest {
 protected:
  void TearDown() override {
    // Every test leaves each host reference it took released, and none released twice.
    EXPECT_EQ(host_.LiveVarCount(), 0);
    EXPECT_EQ(host_.StrayReferenceCount(), 0);
  }
};

TEST_F(VarTest, ScalarsNeedNoHost) {
  StartModule();
  const pp::Var values[] = {pp::Var(), pp::Var(pp::Var::Null()), pp::Var(true),
                            pp::Var(int32_t{-7}), pp::Var(2.5)};
  EXPECT_TRUE(values[0].is_undefined());
  EXPECT_TRUE(values[1].is_null());
  EXPECT_TRUE(values[2].AsBool());
  EXPECT_EQ(values[3].AsInt(), -7);
  EXPECT_EQ(values[4].AsDouble(), 2.5);
  for (const pp::Var& value : values) {
    EXPECT_EQ(value.pp_var().padding, 0);
  }
  EXPECT_EQ(host_.LiveVarCount(), 0);
}

TEST_F(VarTest, StringsKeepTheirBytes) {
  StartModule();
  const std::string with_nul("a\0b", 3);
  const struct {
    pp::Var var;
    std::string expected;
  } cases[] = {
      {pp::Var("plain"), "plain"},
      {pp::Var(with_nul), with_nul},
      {pp::Var(""), ""},
      {pp::Var(static_cast<const char*>(nullptr)), ""},
      {pp::Var(std::string("\xc3\xa9t\xc3\xa9")), "\xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.var.is_string());
    EXPECT_EQ(c.var.AsString(), c.expected);
    EXPECT_EQ(knobs_.VarRefCount(c.var.pp_var()), 1);
  }
}

TEST_F(VarTest, ReferencesFollowCopiesAssignmentsAndTags) {
  StartModule();
  pp::Var a("a");
  const PP_Var raw = a.pp_var();
  {
    pp::Var copy(a);
    EXPECT_EQ(knobs_.VarRefCount(raw), 2);
    pp::Var assigned;
    assigned = a;
    EXPECT_EQ(knobs_.VarRefCount(raw), 3);
    pp::Var& alias = assigned;
    assigned = alias;  // self-assignment keeps the one reference
    EXPECT_EQ(knobs_.VarRefCount(raw), 3);
    copy = assigned;  // alias: both already hold the same value
    EXPECT_EQ(knobs_.VarRefCount(raw), 3);
    pp::Var from_raw(raw);  // a raw PP_Var gets its own reference
    EXPECT_EQ(knobs_.VarRefCount(raw), 4);
    pp::Var unmanaged(pp::Var::DONT_MANAGE, raw);
    EXPECT_EQ(knobs_.VarRefCount(raw), 4);
  }
  EXPECT_EQ(knobs_.VarRefCount(raw), 1);

  // Assigning to the only holder of a value from an unmanaged alias of that value: the new
  // reference must be taken before the old one is given up, or the value dies in between.
  pp::Var view_of_a(pp::Var::DONT_MANAGE, raw);
  a = view_of_a;
  EXPECT_EQ(knobs_.VarRefCount(raw), 1);
  EXPECT_EQ(a.AsString(), "a");
  pp::Var alias(a);

  // Adopting and detaching hand the reference over without counting.
  PP_Var detached = alias.Detach();
  EXPECT_TRUE(alias.is_undefined());
  EXPECT_EQ(knobs_.VarRefCount(raw), 2);
  pp::Var adopted(pp::PASS_REF, detached);
  EXPECT_EQ(knobs_.VarRefCount(raw), 2);
}

TEST_F(VarTest, AssigningOverAnUnmanagedVarLeavesItsValueAlone) {
  StartModule();
  pp::Var owner("kept");
  pp::Var unmanaged(pp::Var::DONT_MANAGE, owner.pp_var());
  unmanaged = pp::Var(int32_t{3});
  EXPECT_EQ(knobs_.VarRefCount(owner.pp_var()), 1);
  unmanaged = owner;  // managed from now on
  EXPECT_EQ(knobs_.VarRefCount(owner.pp_var()), 2);
}

TEST_F(VarTest, NumbersConvert) {
  StartModule();
  EXPECT_EQ(pp::Var(3.99).AsInt(), 3);
  EXPECT_EQ(pp::Var(-3.99).AsInt(), -3);
  EXPECT_EQ(pp::Var(int32_t{5}).AsDouble(), 5.0);
  EXPECT_TRUE(pp::Var(int32_t{5}).is_number());
  EXPECT_TRUE(pp::Var(0.5).is_number());
  EXPECT_FALSE(pp::Var(true).is_number());
}

#ifdef NDEBUG
TEST_F(VarTest, ReadersOfTheWrongTypeGiveEmptyValues) {
  StartModule();
  const pp::Var text("7");
  EXPECT_EQ(pp::Var(int32_t{7}).AsString(), "");
  EXPECT_EQ(text.AsInt(), 0);
  EXPECT_EQ(text.AsDouble(), 0.0);
  EXPECT_FALSE(text.AsBool());
}
#else
TEST_F(VarTest, ReadersOfTheWrongTypeAssertInDebugBuilds) {
  StartModule();
  EXPECT_DEATH(pp::Var(int32_t{7}).AsString(), "");
}
#endif

TEST_F(VarTest, Equality) {
  StartModule();
  const pp::Var one("same");
  const pp::Var two("same");  // another id, same content
  EXPECT_NE(one.pp_var().value.as_id, two.pp_var().value.as_id);
  EXPECT_EQ(one, two);
  EXPECT_NE(one, pp::Var("other"));
  EXPECT_EQ(pp::Var(), pp::Var());
  EXPECT_EQ(pp::Var(pp::Var::Null()), pp::Var(pp::Var::Null()));
  EXPECT_NE(pp::Var(), pp::Var(pp::Var::Null()));
  EXPECT_NE(pp::Var(int32_t{1}), pp::Var(1.0));  // types must match
  EXPECT_EQ(pp::Var(true), pp::Var(true));
  pp::VarArray first;
  pp::VarArray second;
  EXPECT_NE(first, second);  // arrays compare by id only
  EXPECT_EQ(first, pp::VarArray(first));
}

TEST_F(VarTest, FallsBackToOlderVarInterfaces) {
  struct Case {
    const char* offered;  // the only Var interface the host offers
    bool module_id_passed;
  };
  const Case cases[] = {{"PPB_Var;1.1", false}, {"PPB_Var;1.0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    for (const char* name : {"PPB_Var;1.0", "PPB_Var;1.1", "PPB_Var;1.2"}) {
      if (std::string(name) == c.offered) {
        host_.RestoreInterface(name);
      } else {
        host_.WithholdInterface(name);
      }
    }
    StartModule();
    {
      pp::Var text("through the old table");
      pp::Var copy(text);
      EXPECT_EQ(copy.AsString(), "through the old table");
      EXPECT_EQ(knobs_.VarRefCount(text.pp_var()), 2);
    }
    if (c.module_id_passed) {
      // 1.0's VarFromUtf8 takes the module first.
      EXPECT_THAT(knobs_.Var10ModuleArguments(), ::testing::ElementsAre(ModuleSession::kModuleId));
    } else {
      EXPECT_TRUE(knobs_.Var10ModuleArguments().empty());
    }
    StopModule();
  }
}

TEST_F(VarTest, WithoutAnyVarInterfaceCountedValuesBecomeNull) {
  host_.WithholdInterface("PPB_Var;1.0");
  host_.WithholdInterface("PPB_Var;1.1");
  host_.WithholdInterface("PPB_Var;1.2");
  StartModule();
  EXPECT_TRUE(pp::Var("text").is_null());
  const PP_Var host_string = NewString("host");
  EXPECT_TRUE(pp::Var(host_string).is_null());  // its reference could not be taken
  EXPECT_EQ(pp::Var(int32_t{4}).AsInt(), 4);    // scalars need no interface
  EXPECT_EQ(knobs_.VarRefCount(host_string), 1);
  // Give the host's own reference back under a module that can.
  StopModule();
  host_.RestoreInterface("PPB_Var;1.2");
  StartModule();
  { pp::Var release(pp::PASS_REF, host_string); }
}

TEST_F(VarTest, VarArrayReadsGrowsAndShrinks) {
  StartModule();
  pp::VarArray array;
  ASSERT_TRUE(array.is_array());
  EXPECT_TRUE(array.Set(2, pp::Var("third")));
  EXPECT_EQ(array.GetLength(), 3u);
  EXPECT_TRUE(array.Get(0).is_undefined());
  EXPECT_EQ(array.Get(2).AsString(), "third");
  EXPECT_TRUE(array.Get(9).is_undefined());
  EXPECT_TRUE(array.SetLength(1));
  EXPECT_EQ(array.GetLength(), 1u);
  EXPECT_EQ(host_.LiveVarCount(), 1);  // the dropped string went with the shrink
}

TEST_F(VarTest, VarDictionaryKeysAndValues) {
  StartModule();
  pp::VarDictionary dictionary;
  ASSERT_TRUE(dictionary.is_dictionary());
  EXPECT_TRUE(dictionary.Set(pp::Var("b"), pp::Var(int32_t{2})));
  EXPECT_TRUE(dictionary.Set(pp::Var("a"), pp::Var("one")));
  EXPECT_TRUE(dictionary.Set(pp::Var("a"), pp::Var("uno")));  // replaces
  EXPECT_EQ(dictionary.Get(pp::Var("a")).AsString(), "uno");
  EXPECT_EQ(dictionary.Get(pp::Var("b")).AsInt(), 2);
  EXPECT_TRUE(dictionary.Get(pp::Var("missing")).is_undefined());
  EXPECT_TRUE(dictionary.HasKey(pp::Var("b")));

  const pp::VarArray keys = dictionary.GetKeys();  // in the order the keys came
  ASSERT_EQ(keys.GetLength(), 2u);
  EXPECT_EQ(keys.Get(0).AsString(), "b");
  EXPECT_EQ(keys.Get(1).AsString(), "a");

  dictionary.Delete(pp::Var("b"));
  EXPECT_FALSE(dictionary.HasKey(pp::Var("b")));
}

TEST_F(VarTest, ContainersWithoutTheirInterfaceAnswerEmpty) {
  StartModule();
  pp::VarDictionary dictionary;
  pp::VarArray array;
  StopModule();
  host_.WithholdInterface("PPB_VarDictionary;1.0");
  host_.WithholdInterface("PPB_VarArray;1.0");
  StartModule();
  // Vars made under the first module keep their host values; this module has neither
  // container interface.
  EXPECT_TRUE(dictionary.Get(pp::Var("k")).is_undefined());
  EXPECT_FALSE(dictionary.Set(pp::Var("k"), pp::Var(true)));
  EXPECT_FALSE(dictionary.HasKey(pp::Var("k")));
  EXPECT_TRUE(array.Get(0).is_undefined());
  EXPECT_FALSE(array.Set(0, pp::Var(true)));
  EXPECT_EQ(array.GetLength(), 0u);
  EXPECT_FALSE(array.SetLength(3));
}

#ifdef NDEBUG
TEST_F(VarTest, ContainersOfTheWrongTypeBecomeNull) {
  StartModule();
  pp::Var text("not a container");
  EXPECT_TRUE(pp::VarArray(text).is_null());
  EXPECT_TRUE(pp::VarDictionary(text).is_null());
  pp::VarDictionary dictionary;
  static_cast<pp::Var&>(dictionary) = text;
  EXPECT_TRUE(dictionary.is_null());
  EXPECT_EQ(knobs_.VarRefCount(text.pp_var()), 1);  // nothing kept hold of the string
}
#endif

}  // namespace
}  // namespace wf_test
