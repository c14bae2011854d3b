// "PPB_Instance;1.0".
#include "host_impl.h"
#include "interfaces.h"
#include "ppapi/c/ppb_instance.h"

namespace wfhost {
namespace {

PP_Bool BindGraphics(PP_Instance instance, PP_Resource device) {
  HostImpl* host = CurrentHostImpl();
  // The host's answer goes back unchanged, and no thread check is made at this level. Without a
  // current host nothing is bound and the module gets PP_FALSE.
  return host ? host->BindGraphics(instance, device) : PP_FALSE;
}

PP_Bool IsFullFrame(PP_Instance /*instance*/) { return PP_FALSE; }  // always an embedded element

const PPB_Instance_1_0 kInstance = {&BindGraphics, &IsFullFrame};

}  // namespace

const void* InstanceInterface() { return &kInstance; }

}  // namespace wfhost
