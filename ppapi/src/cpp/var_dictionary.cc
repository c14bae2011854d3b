/*
 * Typed wrapper that lets a Var hold a dictionary and forwards lookups and changes to the
 * browser's VarDictionary interface. Construction or assignment from a value of another type
 * leaves null instead. Without the interface, reads give undefined or false and writes do nothing.
 * Reference counting is left to Var.
 */
#include "ppapi/cpp/var_dictionary.h"

#include "ppapi/c/ppb_var_dictionary.h"
#include "ppapi/cpp/interface_cache.h"
#include "ppapi/cpp/logging.h"
#include "ppapi/cpp/pp_bool.h"

namespace pp {

VarDictionary::VarDictionary() : Var(Null()) {
  if (const auto* dictionaries = get_interface<PPB_VarDictionary_1_0>()) {
    // The new dictionary arrives with its reference, which this var owns from here on.
    var_ = dictionaries->Create();
  } else {
    PP_NOTREACHED();
  }
}

VarDictionary::VarDictionary(const Var& var) : Var(var) {
  if (!var.is_dictionary()) {
    PP_NOTREACHED();
    Var::operator=(Var(Null()));  // releases what the copy took
  }
}

VarDictionary::VarDictionary(const PP_Var& var) : Var(var) {
  if (var.type != PP_VARTYPE_DICTIONARY) {
    PP_NOTREACHED();
    Var::operator=(Var(Null()));
  }
}

VarDictionary::VarDictionary(const VarDictionary& other) : Var(other) {}

VarDictionary::~VarDictionary() = default;

VarDictionary& VarDictionary::operator=(const VarDictionary& other) {
  Var::operator=(other);
  return *this;
}

// Keeps the type rule when a plain Var is assigned, which the overload above does not have to
// check.
Var& VarDictionary::operator=(const Var& other) {
  if (other.is_dictionary()) {
    Var::operator=(other);
  } else {
    PP_NOTREACHED();
    Var::operator=(Var(Null()));
  }
  return *this;
}

Var VarDictionary::Get(const Var& key) const {
  const auto* dictionaries = get_interface<PPB_VarDictionary_1_0>();
  if (!dictionaries) {
    return Var();
  }
  // The returned value carries a reference for the caller, so it is adopted and not counted again.
  return Var(PASS_REF, dictionaries->Get(var_, key.pp_var()));
}

bool VarDictionary::Set(const Var& key, const Var& value) {
  const auto* dictionaries = get_interface<PPB_VarDictionary_1_0>();
  return dictionaries && PPBoolToBool(dictionaries->Set(var_, key.pp_var(), value.pp_var()));
}

void VarDictionary::Delete(const Var& key) {
  if (const auto* dictionaries = get_interface<PPB_VarDictionary_1_0>()) {
    dictionaries->Delete(var_, key.pp_var());
  }
}

bool VarDictionary::HasKey(const Var& key) const {
  const auto* dictionaries = get_interface<PPB_VarDictionary_1_0>();
  return dictionaries && PPBoolToBool(dictionaries->HasKey(var_, key.pp_var()));
}

VarArray VarDictionary::GetKeys() const {
  const auto* dictionaries = get_interface<PPB_VarDictionary_1_0>();
  if (!dictionaries) {
    return VarArray();
  }
  Var keys(PASS_REF, dictionaries->GetKeys(var_));
  if (!keys.is_array()) {
    return VarArray();  // a fresh empty array
  }
  // The VarArray adds a reference of its own and keys releases the adopted one on return, which
  // leaves the result with exactly one.
  return VarArray(keys);
}

}  // namespace pp
