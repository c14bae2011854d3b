#include "ppapi/cpp/graphics_3d_client.h"

#include "ppapi/c/ppp_graphics_3d.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"

namespace pp {
namespace {

const char kGraphics3DInterfaceName[] = PPP_GRAPHICS_3D_INTERFACE_1_0;

// The host's call: no exception may unwind into its frames.
void ContextLost(PP_Instance instance) noexcept {
  try {
    void* object = Instance::GetPerInstanceObject(instance, kGraphics3DInterfaceName);
    if (object) {
      static_cast<Graphics3DClient*>(object)->Graphics3DContextLost();
    }
  } catch (...) {
  }
}

const PPP_Graphics3D_1_0 kGraphics3DInterface = {&ContextLost};

}  // namespace

Graphics3DClient::Graphics3DClient(Instance* instance) : associated_instance_(instance) {
  if (Module* module = Module::Get()) {
    module->AddPluginInterface(kGraphics3DInterfaceName, &kGraphics3DInterface);
  }
  if (instance) {
    // The stored pointer is this base subobject, which ContextLost casts back to.
    instance->AddPerInstanceObject(kGraphics3DInterfaceName, static_cast<void*>(this));
  }
}

Graphics3DClient::~Graphics3DClient() {
  // The module-wide table stays registered.
  Instance::RemovePerInstanceObject(associated_instance_, kGraphics3DInterfaceName,
                                    static_cast<void*>(this));
}

}  // namespace pp
