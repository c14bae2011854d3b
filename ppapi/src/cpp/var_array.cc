/*
 * Typed wrapper that lets a Var hold an array and reaches its elements through the browser's
 * VarArray interface. Construction or assignment from a value of another type leaves null instead.
 * Reference counting is left to Var.
 */
#include "ppapi/cpp/var_array.h"

#include "ppapi/c/ppb_var_array.h"
#include "ppapi/cpp/interface_cache.h"
#include "ppapi/cpp/logging.h"
#include "ppapi/cpp/pp_bool.h"

namespace pp {

VarArray::VarArray() : Var(Null()) {
  if (const auto* arrays = get_interface<PPB_VarArray_1_0>()) {
    // Create() returns an owned reference, so it goes straight into var_; the null set before it
    // needs no release.
    var_ = arrays->Create();
  } else {
    PP_NOTREACHED();
  }
}

VarArray::VarArray(const Var& var) : Var(var) {
  if (!var.is_array()) {
    PP_NOTREACHED();
    Var::operator=(Var(Null()));  // releases what the copy took
  }
}

VarArray::VarArray(const PP_Var& var) : Var(var) {
  if (var.type != PP_VARTYPE_ARRAY) {
    PP_NOTREACHED();
    Var::operator=(Var(Null()));
  }
}

VarArray::VarArray(const VarArray& other) : Var(other) {}

VarArray::~VarArray() = default;

VarArray& VarArray::operator=(const VarArray& other) {
  Var::operator=(other);
  return *this;
}

// Keeps the type rule when a plain Var is assigned.
Var& VarArray::operator=(const Var& other) {
  if (other.is_array()) {
    Var::operator=(other);
  } else {
    PP_NOTREACHED();
    Var::operator=(Var(Null()));
  }
  return *this;
}

Var VarArray::Get(uint32_t index) const {
  const auto* arrays = get_interface<PPB_VarArray_1_0>();
  if (!arrays) {
    return Var();
  }
  // Adopts the reference that comes with the element; a plain Var(PP_Var) would add a second and
  // leak one.
  return Var(PASS_REF, arrays->Get(var_, index));
}

bool VarArray::Set(uint32_t index, const Var& value) {
  const auto* arrays = get_interface<PPB_VarArray_1_0>();
  return arrays && PPBoolToBool(arrays->Set(var_, index, value.pp_var()));
}

// 0 can mean an empty array or no interface.
uint32_t VarArray::GetLength() const {
  const auto* arrays = get_interface<PPB_VarArray_1_0>();
  return arrays ? arrays->GetLength(var_) : 0;
}

bool VarArray::SetLength(uint32_t length) {
  const auto* arrays = get_interface<PPB_VarArray_1_0>();
  return arrays && PPBoolToBool(arrays->SetLength(var_, length));
}

}  // namespace pp
