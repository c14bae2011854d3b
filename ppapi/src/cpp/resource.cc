/*
 * Reference-counted owner of a PP_Resource: construction and copying add a reference, destruction
 * gives it back. Handle 0 means empty and is not counted.
 */
#include "ppapi/cpp/resource.h"

#include "ppapi/cpp/module.h"

namespace pp {
namespace {

// core() can be used without a check: a module is installed only after InternalInit() has created
// it. With no module installed, both helpers do nothing.
void AddRef(PP_Resource resource) {
  Module* module = Module::Get();
  if (resource && module) {
    module->core()->AddRefResource(resource);
  }
}

void Release(PP_Resource resource) {
  Module* module = Module::Get();
  if (resource && module) {
    module->core()->ReleaseResource(resource);
  }
}

}  // namespace

Resource::Resource(PP_Resource resource) : pp_resource_(resource) { AddRef(pp_resource_); }

Resource::Resource(const Resource& other) : pp_resource_(other.pp_resource_) {
  AddRef(pp_resource_);
}

Resource::~Resource() { Release(pp_resource_); }

Resource& Resource::operator=(const Resource& other) {
  AddRef(other.pp_resource_);  // first, so that assigning an alias keeps the resource alive
  Release(pp_resource_);
  pp_resource_ = other.pp_resource_;
  return *this;
}

// Moves the reference to the caller; the 0 left behind keeps the destructor from releasing it.
PP_Resource Resource::detach() {
  PP_Resource handed_out = pp_resource_;
  pp_resource_ = 0;
  return handed_out;
}

// Adopts a reference the caller already owns, hence no AddRef().
void Resource::PassRefFromConstructor(PP_Resource resource) {
  PP_Resource old = pp_resource_;
  pp_resource_ = resource;
  Release(old);
}

void Resource::Clear() {
  Release(pp_resource_);
  pp_resource_ = 0;
}

}  // namespace pp
