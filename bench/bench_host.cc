/*
 * Brings up a host with one instance of the plain module, or ends the program, then gives
 * benchmarks that instance's C++ object and a wait for its GL work.
 */
#include "bench_host.h"

#include <cstdio>
#include <cstdlib>

#include "plain_module.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/gles2/gl2ext_ppapi.h"
#include "ppapi/gles2/gles2.h"

namespace wf_bench {

BenchHost::BenchHost() : host_(std::make_unique<wfhost::Host>()) {
  const wfhost::Status loaded =
      host_->LoadModule(wf_test::PlainModuleEntryPoints(), "benchmark module");
  const wfhost::CreateInstanceResult created = host_->CreateInstance({});
  // Checked together, so one message carries whichever step failed.
  if (!loaded.ok || !created.created) {
    std::fprintf(stderr, "benchmark host: %s %s\n", loaded.message.c_str(), created.error.c_str());
    std::abort();
  }
  instance_ = created.instance;
}

BenchHost::~BenchHost() = default;

pp::Instance* BenchHost::instanceObject() const {
  return pp::Module::Get()->InstanceForPPInstance(instance_);
}

void BenchHost::Finish() {
  // glFinish acts on the current context, so the instance's is made current for the call and the
  // caller's restored afterwards.
  const PP_Resource previous = glGetCurrentContextPPAPI();
  glSetCurrentContextPPAPI(host_->BoundContext(instance_));
  glFinish();
  glSetCurrentContextPPAPI(previous);
}

}  // namespace wf_bench
