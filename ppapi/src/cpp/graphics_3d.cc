/*
 * Wraps the browser's 3D context as a counted resource. Each operation looks up the PPB_Graphics3D
 * table and passes it the held handle. Without that table the constructors leave a null resource
 * and the other methods return PP_ERROR_NOINTERFACE.
 */
#include "ppapi/cpp/graphics_3d.h"

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/instance_handle.h"
#include "ppapi/cpp/interface_cache.h"

namespace pp {

Graphics3D::Graphics3D(const InstanceHandle& instance, const int32_t attrib_list[]) {
  if (const auto* graphics = get_interface<PPB_Graphics3D_1_0>()) {
    // Create returns a handle whose reference already belongs to this object, so it is adopted
    // without adding another. The 0 means no shared context.
    PassRefFromConstructor(graphics->Create(instance.pp_instance(), 0, attrib_list));
  }
}

Graphics3D::Graphics3D(const InstanceHandle& instance, const Graphics3D& share_context,
                       const int32_t attrib_list[]) {
  if (const auto* graphics = get_interface<PPB_Graphics3D_1_0>()) {
    // The other context's handle is only lent for the call; share_context keeps its own reference.
    PassRefFromConstructor(
        graphics->Create(instance.pp_instance(), share_context.pp_resource(), attrib_list));
  }
}

Graphics3D::~Graphics3D() = default;

int32_t Graphics3D::GetAttribs(int32_t attrib_list[]) const {
  const auto* graphics = get_interface<PPB_Graphics3D_1_0>();
  return graphics ? graphics->GetAttribs(pp_resource(), attrib_list) : PP_ERROR_NOINTERFACE;
}

int32_t Graphics3D::SetAttribs(const int32_t attrib_list[]) {
  const auto* graphics = get_interface<PPB_Graphics3D_1_0>();
  return graphics ? graphics->SetAttribs(pp_resource(), attrib_list) : PP_ERROR_NOINTERFACE;
}

int32_t Graphics3D::ResizeBuffers(int32_t width, int32_t height) {
  const auto* graphics = get_interface<PPB_Graphics3D_1_0>();
  return graphics ? graphics->ResizeBuffers(pp_resource(), width, height) : PP_ERROR_NOINTERFACE;
}

// When PP_ERROR_NOINTERFACE is returned the callback has not been handed over, so the caller must
// deal with the error itself.
int32_t Graphics3D::SwapBuffers(const CompletionCallback& callback) {
  const auto* graphics = get_interface<PPB_Graphics3D_1_0>();
  return graphics ? graphics->SwapBuffers(pp_resource(), callback.pp_completion_callback())
                  : PP_ERROR_NOINTERFACE;
}

}  // namespace pp
