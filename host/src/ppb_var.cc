// "PPB_Var;1.0", "PPB_Var;1.1", "PPB_Var;1.2". Accepted from any thread.
#include <new>

#include "host_impl.h"
#include "interfaces.h"
#include "ppapi/c/ppb_var.h"
#include "utf8.h"

namespace wfhost {
namespace {

void AddRef(PP_Var var) {
  if (HostImpl* host = CurrentHostImpl()) host->vars().AddRef(var);
}

void Release(PP_Var var) {
  // A browser's release cannot fail, and modules call it from destructors. Out of memory (a
  // test makes allocation fail on purpose) the var stays alive instead.
  try {
    if (HostImpl* host = CurrentHostImpl()) host->vars().Release(var);
  } catch (const std::bad_alloc&) {
  }
}

PP_Var VarFromUtf8(const char* data, uint32_t length) {
  HostImpl* host = CurrentHostImpl();
  if (!host) return PP_MakeNull();
  // Tested before data, so a null pointer with length 0 gives an empty string var, while a null
  // pointer with length 5 gives a null var.
  if (length == 0) return host->vars().MakeString(std::string());  // data is never read
  if (!data || !IsValidUtf8(data, length)) return PP_MakeNull();
  return host->vars().MakeString(std::string(data, length));
}

// The 1.0 signature carries a module. It is only noted with the host's knobs and has no part in
// making the string.
PP_Var VarFromUtf8WithModule(PP_Module module, const char* data, uint32_t length) {
  if (HostImpl* host = CurrentHostImpl()) host->knobs().NoteVar10Module(module);
  return VarFromUtf8(data, length);
}

const char* VarToUtf8(PP_Var var, uint32_t* length) {
  HostImpl* host = CurrentHostImpl();
  if (!host) {
    // The length is cleared as well, so a caller that looks only at the length sees no characters.
    // The length pointer itself may be null here.
    if (length) *length = 0;
    return nullptr;
  }
  return host->vars().StringData(var, length);
}

PP_Resource VarToResource(PP_Var var) {
  HostImpl* host = CurrentHostImpl();
  if (!host) return 0;
  const PP_Resource resource = host->vars().ResourceOf(var);
  // The resource is handed out with a reference added for the caller. If AddRef fails, the answer
  // is 0 and not an id that nothing holds.
  return resource != 0 && host->resources().AddRef(resource) ? resource : 0;
}

PP_Var VarFromResource(PP_Resource resource) {
  HostImpl* host = CurrentHostImpl();
  // The reference is taken before the var is made, so a resource that can't be referenced gives a
  // null var and MakeResource is never reached.
  if (!host || !host->resources().AddRef(resource)) return PP_MakeNull();
  return host->vars().MakeResource(resource);  // the var keeps the reference just added
}

// Only the 1.0 table uses the creator that takes a module; the rest of its members are shared with
// the later versions.
const PPB_Var_1_0 kVar10 = {&AddRef, &Release, &VarFromUtf8WithModule, &VarToUtf8};
const PPB_Var_1_1 kVar11 = {&AddRef, &Release, &VarFromUtf8, &VarToUtf8};
const PPB_Var_1_2 kVar12 = {&AddRef,    &Release,       &VarFromUtf8,
                            &VarToUtf8, &VarToResource, &VarFromResource};

}  // namespace

const void* VarInterface10() { return &kVar10; }
const void* VarInterface11() { return &kVar11; }
const void* VarInterface12() { return &kVar12; }

}  // namespace wfhost
