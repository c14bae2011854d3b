// pp::InstanceHandle: an instance's PP_Instance, for code that must not keep the object.
#ifndef WF_PPAPI_CPP_INSTANCE_HANDLE_H_
#define WF_PPAPI_CPP_INSTANCE_HANDLE_H_

#include "ppapi/c/pp_types.h"

namespace pp {

class Instance;

class InstanceHandle {
 public:
  InstanceHandle(Instance* instance);  // NOLINT: implicit, an Instance* names its handle
  explicit InstanceHandle(PP_Instance pp_instance) : pp_instance_(pp_instance) {}

  PP_Instance pp_instance() const { return pp_instance_; }

 private:
  PP_Instance pp_instance_;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_INSTANCE_HANDLE_H_
