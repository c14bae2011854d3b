// Fixture of the plugin tests: the real module (WrenfeatherModule) in a fresh host, started by
// the test once it has set the host up.
#ifndef WF_TESTS_PLUGIN_PLUGIN_TEST_H_
#define WF_TESTS_PLUGIN_PLUGIN_TEST_H_

#include <string>
#include <vector>

#include "module_session.h"

namespace wf_test {

class PluginTest : public HostedModuleTest {
 protected:
  // The console texts written to one instance, in order.
  std::vector<std::string> ConsoleOf(PP_Instance instance) const {
    std::vector<std::string> texts;
    for (const wfhost::ConsoleEntry& entry : host_.ConsoleEntries()) {
      if (entry.instance == instance) {
        texts.push_back(entry.text);
      }
    }
    return texts;
  }
};

}  // namespace wf_test

#endif  // WF_TESTS_PLUGIN_PLUGIN_TEST_H_
