// pp::Var: a PP_Var with its reference. Only types above PP_VARTYPE_DOUBLE are counted, through
// the newest "PPB_Var" the browser offers (1.2, then 1.1, then 1.0). Any thread may make,
// copy and read vars while the module lives.
#ifndef WF_PPAPI_CPP_VAR_H_
#define WF_PPAPI_CPP_VAR_H_

#include <cstdint>
#include <string>

#include "ppapi/c/pp_var.h"
#include "ppapi/cpp/pass_ref.h"

namespace pp {

class Resource;

class Var {
 public:
  struct Null {};                   // tag: the null value
  enum DontManage { DONT_MANAGE };  // tag: wrap without ever adding or releasing

  Var();  // undefined
  explicit Var(Null);
  Var(bool value);
  Var(int32_t value);
  Var(double value);
  // A string var from UTF-8 bytes (a null pointer gives the empty string). Null without any
  // Var interface.
  Var(const char* utf8_str);
  Var(const std::string& utf8_str);
  // A resource var; needs "PPB_Var;1.2" (otherwise null, and a debug assertion).
  explicit Var(const Resource& resource);
  // Adds a reference; without a Var interface a counted value becomes null.
  explicit Var(const PP_Var& var);
  // Adopts the caller's reference.
  Var(PassRef, const PP_Var& var);
  // Never adds or releases.
  Var(DontManage, const PP_Var& var);
  Var(const Var& other);
  virtual ~Var();

  // Adds a reference to the new value before releasing the old one; the target becomes
  // managed.
  virtual Var& operator=(const Var& other);

  // Types must match; strings compare by id, then by content; other counted types by id.
  bool operator==(const Var& other) const;
  bool operator!=(const Var& other) const { return !(*this == other); }

  bool is_undefined() const { return var_.type == PP_VARTYPE_UNDEFINED; }
  bool is_null() const { return var_.type == PP_VARTYPE_NULL; }
  bool is_bool() const { return var_.type == PP_VARTYPE_BOOL; }
  bool is_string() const { return var_.type == PP_VARTYPE_STRING; }
  bool is_object() const { return var_.type == PP_VARTYPE_OBJECT; }
  bool is_array() const { return var_.type == PP_VARTYPE_ARRAY; }
  bool is_dictionary() const { return var_.type == PP_VARTYPE_DICTIONARY; }
  bool is_resource() const { return var_.type == PP_VARTYPE_RESOURCE; }
  bool is_array_buffer() const { return var_.type == PP_VARTYPE_ARRAY_BUFFER; }
  bool is_int() const { return var_.type == PP_VARTYPE_INT32; }
  bool is_double() const { return var_.type == PP_VARTYPE_DOUBLE; }
  bool is_number() const { return is_int() || is_double(); }

  // false for a non-bool (debug assertion).
  bool AsBool() const;
  // An int as it is, a double truncated by plain conversion (undefined for NaN or out of
  // range), 0 for anything else (debug assertion).
  int32_t AsInt() const;
  // A double as it is, an int converted, 0.0 for anything else (debug assertion).
  double AsDouble() const;
  // The string's bytes; empty for a non-string (debug assertion) or without a Var interface.
  std::string AsString() const;
  // The resource of a resource var (needs "PPB_Var;1.2"), else a null resource.
  Resource AsResource() const;

  const PP_Var& pp_var() const { return var_; }

  // Returns the raw var with its reference; this object becomes undefined.
  PP_Var Detach();

 protected:
  PP_Var var_;
  bool is_managed_;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_VAR_H_
