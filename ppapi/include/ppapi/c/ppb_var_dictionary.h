/* "PPB_VarDictionary;1.0". Keys are strings compared by content. */
#ifndef WF_PPAPI_C_PPB_VAR_DICTIONARY_H_
#define WF_PPAPI_C_PPB_VAR_DICTIONARY_H_

#include "ppapi/c/pp_var.h"

/* Function table for dictionary vars held by the host, with both keys and values passed as PP_Var.
   Set reports success while Delete returns nothing, so a caller that must know whether a key was
   present asks HasKey. GetKeys yields the keys as an array var. */
PP_EXTERN_C_BEGIN

#define PPB_VAR_DICTIONARY_INTERFACE_1_0 "PPB_VarDictionary;1.0"
#define PPB_VAR_DICTIONARY_INTERFACE PPB_VAR_DICTIONARY_INTERFACE_1_0

struct PPB_VarDictionary_1_0 {
  struct PP_Var (*Create)(void);
  struct PP_Var (*Get)(struct PP_Var dict, struct PP_Var key);
  PP_Bool (*Set)(struct PP_Var dict, struct PP_Var key, struct PP_Var value);
  void (*Delete)(struct PP_Var dict, struct PP_Var key);
  PP_Bool (*HasKey)(struct PP_Var dict, struct PP_Var key);
  struct PP_Var (*GetKeys)(struct PP_Var dict);
};
typedef struct PPB_VarDictionary_1_0 PPB_VarDictionary;
PP_ASSERT_TABLE_SLOTS(struct PPB_VarDictionary_1_0, 6);

PP_EXTERN_C_END

#endif
