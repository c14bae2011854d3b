/*
 * Holds a PP_Var and manages its reference count through whichever Var interface the browser
 * offers. Plain values live inside the PP_Var itself; strings, arrays and other counted types
 * carry an id and need AddRef and Release. A managed Var owns one reference to a counted value and
 * gives it up in its destructor, on assignment or through Detach(). When no reference can be taken
 * the Var becomes null, so a later release has nothing to give back.
 */
#include "ppapi/cpp/var.h"

#include <cstring>

#include "ppapi/c/ppb_var.h"
#include "ppapi/cpp/interface_cache.h"
#include "ppapi/cpp/logging.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/pp_bool.h"
#include "ppapi/cpp/resource.h"

namespace pp {
namespace {

// The newest Var interface the browser offers. 1.2 extends 1.1, so its first four slots
// serve as 1.1; 1.0 differs in VarFromUtf8 and is called through its own table.

bool AddRefHelper(const PP_Var& var) {
  if (const auto* v = get_interface<PPB_Var_1_2>()) {
    v->AddRef(var);
  } else if (const auto* v11 = get_interface<PPB_Var_1_1>()) {
    v11->AddRef(var);
  } else if (const auto* v10 = get_interface<PPB_Var_1_0>()) {
    v10->AddRef(var);
  } else {
    // Tells the caller that no reference was taken; it must then drop the id, or its destructor
    // would release one it never had.
    return false;
  }
  return true;
}

void ReleaseHelper(const PP_Var& var) {
  if (const auto* v = get_interface<PPB_Var_1_2>()) {
    v->Release(var);
  } else if (const auto* v11 = get_interface<PPB_Var_1_1>()) {
    v11->Release(var);
  } else if (const auto* v10 = get_interface<PPB_Var_1_0>()) {
    v10->Release(var);
  }
}

PP_Var VarFromUtf8Helper(const char* data, uint32_t length) {
  if (const auto* v = get_interface<PPB_Var_1_2>()) {
    return v->VarFromUtf8(data, length);
  }
  if (const auto* v11 = get_interface<PPB_Var_1_1>()) {
    return v11->VarFromUtf8(data, length);
  }
  if (const auto* v10 = get_interface<PPB_Var_1_0>()) {
    // The 1.0 call also wants the module handle, so without a module the result is null.
    Module* module = Module::Get();
    if (module) {
      return v10->VarFromUtf8(module->pp_module(), data, length);
    }
  }
  return PP_MakeNull();
}

const char* VarToUtf8Helper(const PP_Var& var, uint32_t* length) {
  if (const auto* v = get_interface<PPB_Var_1_2>()) {
    return v->VarToUtf8(var, length);
  }
  if (const auto* v11 = get_interface<PPB_Var_1_1>()) {
    return v11->VarToUtf8(var, length);
  }
  if (const auto* v10 = get_interface<PPB_Var_1_0>()) {
    return v10->VarToUtf8(var, length);
  }
  return nullptr;
}

}  // namespace

Var::Var() : var_(PP_MakeUndefined()), is_managed_(true) {}

Var::Var(Null) : var_(PP_MakeNull()), is_managed_(true) {}

Var::Var(bool value) : var_(PP_MakeBool(BoolToPPBool(value))), is_managed_(true) {}

Var::Var(int32_t value) : var_(PP_MakeInt32(value)), is_managed_(true) {}

Var::Var(double value) : var_(PP_MakeDouble(value)), is_managed_(true) {}

// Measures up to the first NUL, while the std::string constructor passes the full size: the three
// bytes "a", NUL, "b" give length 1 here and 3 there. A null pointer counts as length 0 and never
// reaches strlen.
Var::Var(const char* utf8_str) : is_managed_(true) {
  const uint32_t length = utf8_str ? static_cast<uint32_t>(std::strlen(utf8_str)) : 0;
  var_ = VarFromUtf8Helper(utf8_str, length);
}

Var::Var(const std::string& utf8_str) : is_managed_(true) {
  var_ = VarFromUtf8Helper(utf8_str.data(), static_cast<uint32_t>(utf8_str.size()));
}

// Only 1.2 can wrap a resource; without it the var stays null.
Var::Var(const Resource& resource) : var_(PP_MakeNull()), is_managed_(true) {
  if (const auto* v = get_interface<PPB_Var_1_2>()) {
    var_ = v->VarFromResource(resource.pp_resource());
  } else {
    PP_NOTREACHED();
  }
}

Var::Var(const PP_Var& var) : var_(var), is_managed_(true) {
  if (PP_VarIsRefCounted(var_) && !AddRefHelper(var_)) {
    var_ = PP_MakeNull();
  }
}

// Takes over a reference the caller owns, as with values returned by browser calls. Adding one
// here would leak it.
Var::Var(PassRef, const PP_Var& var) : var_(var), is_managed_(true) {}

// Borrows the value: no reference is added or released, so the caller must keep it alive for as
// long as this var is used.
Var::Var(DontManage, const PP_Var& var) : var_(var), is_managed_(false) {}

// The copy is managed even when the source only borrows, because it takes its own reference.
Var::Var(const Var& other) : var_(other.var_), is_managed_(true) {
  if (PP_VarIsRefCounted(var_) && !AddRefHelper(var_)) {
    var_ = PP_MakeNull();
  }
}

Var::~Var() {
  if (is_managed_ && PP_VarIsRefCounted(var_)) {
    ReleaseHelper(var_);
  }
}

Var& Var::operator=(const Var& other) {
  if (this == &other) {
    return *this;
  }
  // The new reference first: other may alias the value this var holds.
  PP_Var incoming = other.var_;
  if (PP_VarIsRefCounted(incoming) && !AddRefHelper(incoming)) {
    incoming = PP_MakeNull();
  }
  if (is_managed_ && PP_VarIsRefCounted(var_)) {
    ReleaseHelper(var_);
  }
  var_ = incoming;
  // A var that borrowed its old value skipped the release above, but it owns a reference to the
  // new one and must release it later.
  is_managed_ = true;
  return *this;
}

// Types must match first, so int 1 and double 1.0 differ, as do undefined and null. Strings with
// different ids are compared by content. Arrays, dictionaries and other counted types compare by
// id, so two arrays with the same elements are unequal. A NaN double is not equal even to itself.
bool Var::operator==(const Var& other) const {
  if (var_.type != other.var_.type) {
    return false;
  }
  switch (var_.type) {
    case PP_VARTYPE_UNDEFINED:
    case PP_VARTYPE_NULL:
      return true;
    case PP_VARTYPE_BOOL:
      return PPBoolToBool(var_.value.as_bool) == PPBoolToBool(other.var_.value.as_bool);
    case PP_VARTYPE_INT32:
      return var_.value.as_int == other.var_.value.as_int;
    case PP_VARTYPE_DOUBLE:
      return var_.value.as_double == other.var_.value.as_double;
    case PP_VARTYPE_STRING:
      return var_.value.as_id == other.var_.value.as_id || AsString() == other.AsString();
    default:
      return var_.value.as_id == other.var_.value.as_id;
  }
}

bool Var::AsBool() const {
  if (!is_bool()) {
    PP_NOTREACHED();
    return false;
  }
  return PPBoolToBool(var_.value.as_bool);
}

// A double loses its fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
int32_t Var::AsInt() const {
  if (is_int()) {
    return var_.value.as_int;
  }
  if (is_double()) {
    return static_cast<int32_t>(var_.value.as_double);
  }
  PP_NOTREACHED();
  return 0;
}

double Var::AsDouble() const {
  if (is_double()) {
    return var_.value.as_double;
  }
  if (is_int()) {
    return static_cast<double>(var_.value.as_int);
  }
  PP_NOTREACHED();
  return 0.0;
}

std::string Var::AsString() const {
  if (!is_string()) {
    PP_NOTREACHED();
    return std::string();
  }
  uint32_t length = 0;
  const char* bytes = VarToUtf8Helper(var_, &length);
  if (!bytes) {
    return std::string();
  }
  return std::string(bytes, length);  // not NUL-terminated: the length counts
}

Resource Var::AsResource() const {
  if (is_resource()) {
    if (const auto* v = get_interface<PPB_Var_1_2>()) {
      // The browser's answer comes with a reference, which the Resource adopts.
      return Resource(PASS_REF, v->VarToResource(var_));
    }
  }
  return Resource();
}

PP_Var Var::Detach() {
  PP_Var handed_out = var_;
  // Undefined is not counted, so the destructor leaves the reference now held by the caller alone.
  var_ = PP_MakeUndefined();
  is_managed_ = true;
  return handed_out;
}

}  // namespace pp
