// Fixture of the wrapper tests: a fresh FakeBrowser and test-module state per test, and a
// module session that a test starts once it has set up the browser.
#ifndef WF_TESTS_PPAPI_WRAPPER_TEST_H_
#define WF_TESTS_PPAPI_WRAPPER_TEST_H_

#include <memory>

#include <gtest/gtest.h>

#include "tests/ppapi/fake_browser.h"
#include "tests/ppapi/module_session.h"
#include "tests/ppapi/test_module.h"

namespace wf_test {

class WrapperTest : public ::testing::Test {
 protected:
  WrapperTest() { TestModuleState::Reset(); }

  // Initializes the module against browser_ and expects success.
  void StartModule() {
    session_ = std::make_unique<ModuleSession>();
    ASSERT_EQ(session_->status(), 0);
  }
  void StopModule() { session_.reset(); }

  FakeBrowser browser_;
  std::unique_ptr<ModuleSession> session_;  // destroyed before browser_
};

}  // namespace wf_test

#endif  // WF_TESTS_PPAPI_WRAPPER_TEST_H_
