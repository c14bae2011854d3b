// The module factory hook of wrenfeather.node: the one file of the module that is not in
// wrenfeather_core, so that test programs can bring their own module.
#include <new>

#include "module/wrenfeather_module.h"
#include "ppapi/cpp/module_embedder.h"

namespace pp {

// Called by PPP_InitializeModule; the entry points own the result.
Module* CreateModule() { return new (std::nothrow) corvale::WrenfeatherModule(); }

}  // namespace pp
