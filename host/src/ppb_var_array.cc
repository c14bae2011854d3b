// "PPB_VarArray;1.0". Accepted from any thread.
#include "host_impl.h"
#include "interfaces.h"
#include "ppapi/c/ppb_var_array.h"

namespace wfhost {
namespace {

PP_Var Create() {
  HostImpl* host = CurrentHostImpl();
  return host ? host->vars().MakeArray() : PP_MakeNull();
}

PP_Var Get(PP_Var array, uint32_t index) {
  HostImpl* host = CurrentHostImpl();
  // Without a host an element reads as undefined, whereas Create answers null.
  return host ? host->vars().ArrayGet(array, index) : PP_MakeUndefined();
}

PP_Bool Set(PP_Var array, uint32_t index, PP_Var value) {
  HostImpl* host = CurrentHostImpl();
  // The && binds tighter than the ?:, so a missing host and a write refused by ArraySet both give
  // PP_FALSE.
  return host && host->vars().ArraySet(array, index, value) ? PP_TRUE : PP_FALSE;
}

uint32_t GetLength(PP_Var array) {
  HostImpl* host = CurrentHostImpl();
  // A missing host gives 0, which the caller can't tell from an empty array.
  return host ? host->vars().ArrayLength(array) : 0;
}

PP_Bool SetLength(PP_Var array, uint32_t length) {
  HostImpl* host = CurrentHostImpl();
  return host && host->vars().ArraySetLength(array, length) ? PP_TRUE : PP_FALSE;
}

// Filled by position, in the order of the struct's members.
const PPB_VarArray_1_0 kVarArray = {&Create, &Get, &Set, &GetLength, &SetLength};

}  // namespace

const void* VarArrayInterface() { return &kVarArray; }

}  // namespace wfhost
