// Cached lookups of browser interfaces for the wrapper classes.
//
// Each interface type keeps the first answer the browser gave, a null answer included, so an
// interface withheld at its first use stays missing for that module, and the reverse. The
// cache is tied to the module generation: every Module::InternalInit starts a new generation,
// and an entry filled under an older generation is asked again. A real host loads one module
// per process, so this changes nothing there; tests run many hosts one after another in one
// process, and each must see its own interfaces.
//
// Lookups may come from any thread (the logger is called from engine threads). The cache
// needs no lock: threads that fill an entry at the same time write the same answer, and the
// generation only changes while no plugin code runs (between one module and the next).
#ifndef WF_PPAPI_CPP_INTERFACE_CACHE_H_
#define WF_PPAPI_CPP_INTERFACE_CACHE_H_

#include <atomic>
#include <cstdint>

#include "ppapi/c/ppb_console.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_messaging.h"
#include "ppapi/c/ppb_var.h"
#include "ppapi/c/ppb_var_array.h"
#include "ppapi/c/ppb_var_dictionary.h"
#include "ppapi/c/ppb_view.h"

namespace pp {
namespace internal {

// The generation of the current (or last) module; 0 before any module initialized.
uint32_t ModuleGeneration();
// Starts a new generation; called by Module::InternalInit before anything is looked up.
void StartModuleGeneration();

class InterfaceCache {
 public:
  constexpr InterfaceCache() = default;
  InterfaceCache(const InterfaceCache&) = delete;
  InterfaceCache& operator=(const InterfaceCache&) = delete;

  // The browser's answer for name under the current module; null without a module (and not
  // remembered then, so a later module is asked).
  const void* Get(const char* name);

 private:
  std::atomic<uint32_t> generation_{0};  // generation the answer belongs to; 0 = none yet
  std::atomic<const void*> interface_{nullptr};
};

template <typename T>
struct InterfaceName;

#define WF_PP_INTERFACE_NAME(type, name)      \
  template <>                                 \
  struct InterfaceName<type> {                \
    static const char* Get() { return name; } \
  }

WF_PP_INTERFACE_NAME(PPB_Console_1_0, PPB_CONSOLE_INTERFACE_1_0);
WF_PP_INTERFACE_NAME(PPB_Core_1_0, PPB_CORE_INTERFACE_1_0);
WF_PP_INTERFACE_NAME(PPB_Graphics3D_1_0, PPB_GRAPHICS_3D_INTERFACE_1_0);
WF_PP_INTERFACE_NAME(PPB_Instance_1_0, PPB_INSTANCE_INTERFACE_1_0);
WF_PP_INTERFACE_NAME(PPB_Messaging_1_0, PPB_MESSAGING_INTERFACE_1_0);
WF_PP_INTERFACE_NAME(PPB_Messaging_1_2, PPB_MESSAGING_INTERFACE_1_2);
WF_PP_INTERFACE_NAME(PPB_Var_1_0, PPB_VAR_INTERFACE_1_0);
WF_PP_INTERFACE_NAME(PPB_Var_1_1, PPB_VAR_INTERFACE_1_1);
WF_PP_INTERFACE_NAME(PPB_Var_1_2, PPB_VAR_INTERFACE_1_2);
WF_PP_INTERFACE_NAME(PPB_VarArray_1_0, PPB_VAR_ARRAY_INTERFACE_1_0);
WF_PP_INTERFACE_NAME(PPB_VarDictionary_1_0, PPB_VAR_DICTIONARY_INTERFACE_1_0);
WF_PP_INTERFACE_NAME(PPB_View_1_0, PPB_VIEW_INTERFACE_1_0);
WF_PP_INTERFACE_NAME(PPB_View_1_1, PPB_VIEW_INTERFACE_1_1);
WF_PP_INTERFACE_NAME(PPB_View_1_2, PPB_VIEW_INTERFACE_1_2);

#undef WF_PP_INTERFACE_NAME

}  // namespace internal

// The browser's table of interface T, or null when the browser lacks it or no module exists.
template <typename T>
const T* get_interface() {
  static internal::InterfaceCache cache;
  return static_cast<const T*>(cache.Get(internal::InterfaceName<T>::Get()));
}

template <typename T>
bool has_interface() {
  return get_interface<T>() != nullptr;
}

}  // namespace pp

#endif  // WF_PPAPI_CPP_INTERFACE_CACHE_H_
