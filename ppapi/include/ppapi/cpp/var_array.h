// pp::VarArray: an array var, through "PPB_VarArray;1.0". Values are passed borrowed and
// returned with their own reference.
#ifndef WF_PPAPI_CPP_VAR_ARRAY_H_
#define WF_PPAPI_CPP_VAR_ARRAY_H_

#include <cstdint>

#include "ppapi/cpp/var.h"

namespace pp {

class VarArray : public Var {
 public:
  // A new empty array; null without the interface (debug assertion).
  VarArray();
  // From a var of another type: null (debug assertion).
  explicit VarArray(const Var& var);
  explicit VarArray(const PP_Var& var);
  VarArray(const VarArray& other);
  ~VarArray() override;

  VarArray& operator=(const VarArray& other);
  // Assigning a var of another type gives null (debug assertion).
  Var& operator=(const Var& other) override;

  // Undefined at or past the length, or without the interface.
  Var Get(uint32_t index) const;
  // An index at or past the length grows the array. false without the interface.
  bool Set(uint32_t index, const Var& value);
  uint32_t GetLength() const;
  bool SetLength(uint32_t length);
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_VAR_ARRAY_H_
