// pp::Resource: one counted reference to a browser resource. Counting goes through the
// module's PPB_Core and does nothing without a module. Copies may be made on any thread.
#ifndef WF_PPAPI_CPP_RESOURCE_H_
#define WF_PPAPI_CPP_RESOURCE_H_

#include "ppapi/c/pp_types.h"
#include "ppapi/cpp/pass_ref.h"

namespace pp {

class Resource {
 public:
  Resource() = default;
  // Adds a reference when non-zero.
  explicit Resource(PP_Resource resource);
  // Adopts a reference the caller holds, without adding one.
  Resource(PassRef, PP_Resource resource) : pp_resource_(resource) {}
  Resource(const Resource& other);
  virtual ~Resource();
  // Adds a reference to the new handle before releasing the old one.
  Resource& operator=(const Resource& other);

  bool is_null() const { return pp_resource_ == 0; }
  PP_Resource pp_resource() const { return pp_resource_; }

  // Hands the handle, with its reference, to the caller; this object becomes null.
  PP_Resource detach();

 protected:
  // Adopts a reference returned by a creating call; used by derived constructors.
  void PassRefFromConstructor(PP_Resource resource);
  // Releases the reference (if any) and becomes null.
  void Clear();

 private:
  PP_Resource pp_resource_ = 0;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_RESOURCE_H_
