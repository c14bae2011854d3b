// Fixture of the wrapper tests: a fresh host and test-module state per test, and a module
// session that a test starts once it has set up the host.
#ifndef WF_TESTS_PPAPI_WRAPPER_TEST_H_
#define WF_TESTS_PPAPI_WRAPPER_TEST_H_

#include "module_session.h"
#include "recording_module.h"

namespace wf_test {

class WrapperTest : public HostedModuleTest {
 protected:
  WrapperTest() { TestModuleState::Reset(); }
};

}  // namespace wf_test

#endif  // WF_TESTS_PPAPI_WRAPPER_TEST_H_
