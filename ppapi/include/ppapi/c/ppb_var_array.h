/* "PPB_VarArray;1.0". */
#ifndef WF_PPAPI_C_PPB_VAR_ARRAY_H_
#define WF_PPAPI_C_PPB_VAR_ARRAY_H_

#include "ppapi/c/pp_var.h"

/* Function table for building and reading array vars held by the host. Arrays are named by the
   PP_Var that Create returns, and elements are reached by an unsigned 32-bit index; Set and
   SetLength report success as a PP_Bool. */
PP_EXTERN_C_BEGIN

#define PPB_VAR_ARRAY_INTERFACE_1_0 "PPB_VarArray;1.0"
#define PPB_VAR_ARRAY_INTERFACE PPB_VAR_ARRAY_INTERFACE_1_0

struct PPB_VarArray_1_0 {
  struct PP_Var (*Create)(void);
  struct PP_Var (*Get)(struct PP_Var array, uint32_t index);
  PP_Bool (*Set)(struct PP_Var array, uint32_t index, struct PP_Var value);
  uint32_t (*GetLength)(struct PP_Var array);
  PP_Bool (*SetLength)(struct PP_Var array, uint32_t length);
};
typedef struct PPB_VarArray_1_0 PPB_VarArray;
PP_ASSERT_TABLE_SLOTS(struct PPB_VarArray_1_0, 5);

PP_EXTERN_C_END

#endif
