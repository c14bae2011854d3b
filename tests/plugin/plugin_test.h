// Fixture of the plugin tests: the real module (WrenfeatherModule) against a fresh
// FakeBrowser, started by the test once it has set the browser up.
#ifndef WF_TESTS_PLUGIN_PLUGIN_TEST_H_
#define WF_TESTS_PLUGIN_PLUGIN_TEST_H_

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ppapi/fake_browser.h"
#include "tests/ppapi/module_session.h"

namespace wf_test {

class PluginTest : public ::testing::Test {
 protected:
  void StartModule() {
    session_ = std::make_unique<ModuleSession>();
    ASSERT_EQ(session_->status(), 0);
  }
  void StopModule() { session_.reset(); }

  // The console texts written to one instance, in order.
  std::vector<std::string> ConsoleOf(PP_Instance instance) const {
    std::vector<std::string> texts;
    for (const ConsoleEntry& entry : browser_.Console()) {
      if (entry.instance == instance) {
        texts.push_back(entry.text);
      }
    }
    return texts;
  }

  FakeBrowser browser_;
  std::unique_ptr<ModuleSession> session_;  // destroyed before browser_
};

}  // namespace wf_test

#endif  // WF_TESTS_PLUGIN_PLUGIN_TEST_H_
