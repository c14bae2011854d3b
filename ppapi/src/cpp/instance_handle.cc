/*
 * Turns an Instance pointer into its PP_Instance handle; null gives 0.
 */
#include "ppapi/cpp/instance_handle.h"

#include "ppapi/cpp/instance.h"

namespace pp {

InstanceHandle::InstanceHandle(Instance* instance)
    : pp_instance_(instance ? instance->pp_instance() : 0) {}

}  // namespace pp
