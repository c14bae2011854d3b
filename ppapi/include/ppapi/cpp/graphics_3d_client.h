// pp::Graphics3DClient: an extra base for the object that is told when the host loses an
// instance's 3D context ("PPP_Graphics_3D;1.0"). The first client registers that table with
// the module; each client is its instance's per-instance object under that name.
// Construction, destruction and the notification run on the main thread.
#ifndef WF_PPAPI_CPP_GRAPHICS_3D_CLIENT_H_
#define WF_PPAPI_CPP_GRAPHICS_3D_CLIENT_H_

#include "ppapi/cpp/instance_handle.h"

namespace pp {

class Instance;

class Graphics3DClient {
 public:
  explicit Graphics3DClient(Instance* instance);
  virtual ~Graphics3DClient();
  Graphics3DClient(const Graphics3DClient&) = delete;
  Graphics3DClient& operator=(const Graphics3DClient&) = delete;

  // The context is gone and must be made again before drawing.
  virtual void Graphics3DContextLost() = 0;

 private:
  InstanceHandle associated_instance_;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_GRAPHICS_3D_CLIENT_H_
