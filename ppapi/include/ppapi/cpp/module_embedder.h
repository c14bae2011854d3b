// The module factory hook: each module binary defines pp::CreateModule() once.
#ifndef WF_PPAPI_CPP_MODULE_EMBEDDER_H_
#define WF_PPAPI_CPP_MODULE_EMBEDDER_H_

namespace pp {

class Module;

// Called by PPP_InitializeModule on the main thread. Returns a new module object, which the
// entry points then own, or null to refuse loading.
Module* CreateModule();

}  // namespace pp

#endif  // WF_PPAPI_CPP_MODULE_EMBEDDER_H_
