// "PPB_VarDictionary;1.0". Accepted from any thread.
#include "host_impl.h"
#include "interfaces.h"
#include "ppapi/c/ppb_var_dictionary.h"

namespace wfhost {
namespace {

PP_Var Create() {
  HostImpl* host = CurrentHostImpl();
  return host ? host->vars().MakeDictionary() : PP_MakeNull();
}

PP_Var Get(PP_Var dict, PP_Var key) {
  HostImpl* host = CurrentHostImpl();
  // Undefined is the answer without a host, while the members that make a new var, Create and
  // GetKeys, answer null.
  return host ? host->vars().DictGet(dict, key) : PP_MakeUndefined();
}

PP_Bool Set(PP_Var dict, PP_Var key, PP_Var value) {
  HostImpl* host = CurrentHostImpl();
  return host && host->vars().DictSet(dict, key, value) ? PP_TRUE : PP_FALSE;
}

void Delete(PP_Var dict, PP_Var key) {
  // There is no result to report through, so without a host the call does nothing and the module
  // is not told.
  if (HostImpl* host = CurrentHostImpl()) host->vars().DictDelete(dict, key);
}

PP_Bool HasKey(PP_Var dict, PP_Var key) {
  HostImpl* host = CurrentHostImpl();
  return host && host->vars().DictHasKey(dict, key) ? PP_TRUE : PP_FALSE;
}

PP_Var GetKeys(PP_Var dict) {
  HostImpl* host = CurrentHostImpl();
  // Null and not an empty array, so a missing host can be told from a dictionary without keys.
  return host ? host->vars().DictGetKeys(dict) : PP_MakeNull();
}

const PPB_VarDictionary_1_0 kVarDictionary = {&Create, &Get, &Set, &Delete, &HasKey, &GetKeys};

}  // namespace

const void* VarDictionaryInterface() { return &kVarDictionary; }

}  // namespace wfhost
