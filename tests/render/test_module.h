// The test program's own module: its instances are plain pp::Instance objects, so a test
// can put a VideoRenderer on an instance without an engine.
#ifndef WF_TESTS_RENDER_TEST_MODULE_H_
#define WF_TESTS_RENDER_TEST_MODULE_H_

#include "wfhost/host.h"

namespace wf_test {

// The entry points of this program's module, for Host::LoadModule.
wfhost::ModuleEntryPoints TestModuleEntryPoints();

}  // namespace wf_test

#endif  // WF_TESTS_RENDER_TEST_MODULE_H_
