// pp::Graphics3D: a 3D context resource, through "PPB_Graphics3D;1.0". Main thread.
#ifndef WF_PPAPI_CPP_GRAPHICS_3D_H_
#define WF_PPAPI_CPP_GRAPHICS_3D_H_

#include <cstdint>

#include "ppapi/cpp/resource.h"

namespace pp {

class CompletionCallback;
class InstanceHandle;

class Graphics3D : public Resource {
 public:
  Graphics3D() = default;
  // attrib_list: name/value pairs ended by PP_GRAPHICS3DATTRIB_NONE, or null. The context is
  // null when the host fails or lacks the interface.
  Graphics3D(const InstanceHandle& instance, const int32_t attrib_list[]);
  Graphics3D(const InstanceHandle& instance, const Graphics3D& share_context,
             const int32_t attrib_list[]);
  ~Graphics3D() override;

  // Each answers PP_ERROR_NOINTERFACE without the interface.
  int32_t GetAttribs(int32_t attrib_list[]) const;
  int32_t SetAttribs(const int32_t attrib_list[]);
  int32_t ResizeBuffers(int32_t width, int32_t height);
  // Without the interface the callback never runs.
  int32_t SwapBuffers(const CompletionCallback& callback);
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_GRAPHICS_3D_H_
