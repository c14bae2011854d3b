// The module of a test or benchmark program whose instances are plain pp::Instance objects,
// so that a VideoRenderer (or anything else that needs an instance) can be put on one without
// an engine. Target wf_plain_module: it defines the program's pp::CreateModule.
#ifndef WF_TESTS_SUPPORT_PLAIN_MODULE_H_
#define WF_TESTS_SUPPORT_PLAIN_MODULE_H_

#include "wfhost/host.h"

namespace wf_test {

// The entry points of this program's module, for Host::LoadModule.
wfhost::ModuleEntryPoints PlainModuleEntryPoints();

}  // namespace wf_test

#endif  // WF_TESTS_SUPPORT_PLAIN_MODULE_H_
