#include "plain_module.h"

#include <new>

#include "ppapi/c/ppp.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/module_embedder.h"

namespace wf_test {
namespace {

class PlainModule : public pp::Module {
 public:
  pp::Instance* CreateInstance(PP_Instance instance) override {
    return new (std::nothrow) pp::Instance(instance);
  }
};

}  // namespace

wfhost::ModuleEntryPoints PlainModuleEntryPoints() {
  return wfhost::ModuleEntryPoints{PPP_InitializeModule, PPP_GetInterface, PPP_ShutdownModule};
}

}  // namespace wf_test

namespace pp {

Module* CreateModule() { return new (std::nothrow) wf_test::PlainModule(); }

}  // namespace pp
