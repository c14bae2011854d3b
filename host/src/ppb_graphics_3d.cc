// "PPB_Graphics3D;1.0". Main thread only, except IsGraphics3D; other threads are refused and
// counted as thread violations.
#include "host_impl.h"
#include "interfaces.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_graphics_3d.h"

namespace wfhost {
namespace {

// Null stands for two cases, no current host and a call refused by CheckMainThread. The members
// can't tell them apart, so each turns null into its own failure answer. The call string names the
// member for the thread check.
HostImpl* MainThreadHost(const char* call) {
  HostImpl* host = CurrentHostImpl();
  return host && host->CheckMainThread(call) ? host : nullptr;
}

int32_t GetAttribMaxValue(PP_Resource context, int32_t /*attribute*/, int32_t* /*value*/) {
  HostImpl* host = MainThreadHost("PPB_Graphics3D.GetAttribMaxValue");
  if (!host) return PP_ERROR_FAILED;
  // A live context fails too: no attribute is looked up and value is never written. The two codes
  // only tell a live context from a resource that is not one.
  return host->graphics().IsContext(context) ? PP_ERROR_FAILED
                                             : PP_ERROR_BADRESOURCE;  // as browsers do
}

PP_Resource Create(PP_Instance instance, PP_Resource share_context, const int32_t attrib_list[]) {
  HostImpl* host = MainThreadHost("PPB_Graphics3D.Create");
  return host ? host->graphics().Create(instance, share_context, attrib_list) : 0;
}

PP_Bool IsGraphics3D(PP_Resource resource) {
  // Takes the host directly and not through MainThreadHost, which is what lets other threads ask
  // without a violation being counted.
  HostImpl* host = CurrentHostImpl();
  return host && host->graphics().IsContext(resource) ? PP_TRUE : PP_FALSE;
}

int32_t GetAttribs(PP_Resource context, int32_t /*attrib_list*/[]) {
  HostImpl* host = MainThreadHost("PPB_Graphics3D.GetAttribs");
  if (!host) return PP_ERROR_FAILED;
  return host->graphics().IsContext(context) ? PP_ERROR_FAILED : PP_ERROR_BADRESOURCE;
}

int32_t SetAttribs(PP_Resource context, const int32_t /*attrib_list*/[]) {
  HostImpl* host = MainThreadHost("PPB_Graphics3D.SetAttribs");
  if (!host) return PP_ERROR_FAILED;
  return host->graphics().IsContext(context) ? PP_ERROR_FAILED : PP_ERROR_BADRESOURCE;
}

int32_t GetError(PP_Resource context) {
  HostImpl* host = MainThreadHost("PPB_Graphics3D.GetError");
  return host ? host->graphics().GetError(context) : PP_ERROR_FAILED;
}

int32_t ResizeBuffers(PP_Resource context, int32_t width, int32_t height) {
  HostImpl* host = MainThreadHost("PPB_Graphics3D.ResizeBuffers");
  // A missing host gives PP_ERROR_WRONG_THREAD as well, because MainThreadHost answers null for
  // both. The attribute members and GetError answer PP_ERROR_FAILED in the same situation.
  return host ? host->graphics().ResizeBuffers(context, width, height) : PP_ERROR_WRONG_THREAD;
}

int32_t SwapBuffers(PP_Resource context, PP_CompletionCallback callback) {
  // Off the main thread there is no loop to run the callback on; it never runs.
  HostImpl* host = MainThreadHost("PPB_Graphics3D.SwapBuffers");
  return host ? host->graphics().SwapBuffers(context, callback) : PP_ERROR_WRONG_THREAD;
}

// The slots are filled by position, so the order here has to follow the struct's declaration.
const PPB_Graphics3D_1_0 kGraphics3D = {&GetAttribMaxValue, &Create,     &IsGraphics3D,
                                        &GetAttribs,        &SetAttribs, &GetError,
                                        &ResizeBuffers,     &SwapBuffers};

}  // namespace

const void* Graphics3DInterface() { return &kGraphics3D; }

}  // namespace wfhost
