// The appId setting: the build's default, overridden by WRENFEATHER_APP_ID when the module
// initializes.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "module/app_id.h"
#include "module/main_thread.h"
#include "plugin_test.h"

#ifndef WF_TEST_DEFAULT_APP_ID
#error "the build passes the default appId to this test"
#endif

namespace wf_test {
namespace {

// Sets or (with null) removes WRENFEATHER_APP_ID.
void SetAppIdVariable(const char* value) {
#if defined(_WIN32)
  _putenv_s("WRENFEATHER_APP_ID", value ? value : "");  // an empty value removes it there
#else
  if (value) {
    setenv("WRENFEATHER_APP_ID", value, 1);
  } else {
    unsetenv("WRENFEATHER_APP_ID");
  }
#endif
}

class AppIdTest : public PluginTest {
 protected:
  void TearDown() override { SetAppIdVariable(nullptr); }
};

TEST_F(AppIdTest, ReadWhenTheModuleInitializes) {
  struct Case {
    const char* what;
    const char* environment;  // null: unset
    std::string expected;
  };
  const Case cases[] = {
      {"unset", nullptr, WF_TEST_DEFAULT_APP_ID},
      {"empty", "", WF_TEST_DEFAULT_APP_ID},
      {"set", "test-app-0123", "test-app-0123"},
      {"32 characters", "0123456789abcdefghijklmnopqrstuv", "0123456789abcdefghijklmnopqrstuv"},
      // Kept whole: the engine refuses it and the instance says so, instead of a silent cut.
      {"longer than 32", "0123456789abcdefghijklmnopqrstuvwxyz",
       "0123456789abcdefghijklmnopqrstuvwxyz"},
  };
  WF_DCHECK_MAIN_THREAD();  // the test's thread is the module's main thread
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAppIdVariable(c.environment);
    StartModule();
    EXPECT_EQ(corvale::AppId(), c.expected);
    StopModule();
  }
}

TEST_F(AppIdTest, StaysFixedForTheModulesLifetime) {
  WF_DCHECK_MAIN_THREAD();
  SetAppIdVariable("first");
  StartModule();
  const char* app_id = corvale::AppId();
  SetAppIdVariable("second");
  EXPECT_STREQ(corvale::AppId(), "first");
  EXPECT_EQ(corvale::AppId(), app_id);  // the engine may keep the pointer
  StopModule();
  StartModule();
  EXPECT_STREQ(corvale::AppId(), "second");
}

}  // namespace
}  // namespace wf_test
