// pp::VarDictionary: a dictionary var with string keys, through "PPB_VarDictionary;1.0".
#ifndef WF_PPAPI_CPP_VAR_DICTIONARY_H_
#define WF_PPAPI_CPP_VAR_DICTIONARY_H_

#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_array.h"

namespace pp {

class VarDictionary : public Var {
 public:
  // A new empty dictionary; null without the interface (debug assertion).
  VarDictionary();
  // From a var of another type: null (debug assertion).
  explicit VarDictionary(const Var& var);
  explicit VarDictionary(const PP_Var& var);
  VarDictionary(const VarDictionary& other);
  ~VarDictionary() override;

  VarDictionary& operator=(const VarDictionary& other);
  Var& operator=(const Var& other) override;

  // Undefined when the key is missing or the interface is.
  Var Get(const Var& key) const;
  // Adds or replaces; false without the interface.
  bool Set(const Var& key, const Var& value);
  void Delete(const Var& key);
  bool HasKey(const Var& key) const;
  // The keys as string vars; an empty array when the browser gives no array.
  VarArray GetKeys() const;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_VAR_DICTIONARY_H_
