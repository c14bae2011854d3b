/* "PPB_Var;1.0", "PPB_Var;1.1", "PPB_Var;1.2": reference counting and strings.
   1.0's VarFromUtf8 takes a leading PP_Module, so 1.0 is not a prefix of 1.1; 1.2 extends 1.1. */
#ifndef WF_PPAPI_C_PPB_VAR_H_
#define WF_PPAPI_C_PPB_VAR_H_

#include "ppapi/c/pp_var.h"

/* Function tables for managing the host references behind PP_Var values and for turning strings
   into vars and back. Vars are passed by value, yet AddRef and Release work because the struct
   carries just an id and the count lives with the host. String lengths travel separately from the
   data in both directions. */
PP_EXTERN_C_BEGIN

#define PPB_VAR_INTERFACE_1_0 "PPB_Var;1.0"
#define PPB_VAR_INTERFACE_1_1 "PPB_Var;1.1"
#define PPB_VAR_INTERFACE_1_2 "PPB_Var;1.2"
#define PPB_VAR_INTERFACE PPB_VAR_INTERFACE_1_2

struct PPB_Var_1_0 {
  void (*AddRef)(struct PP_Var var);
  void (*Release)(struct PP_Var var);
  struct PP_Var (*VarFromUtf8)(PP_Module module, const char* data, uint32_t len);
  const char* (*VarToUtf8)(struct PP_Var var, uint32_t* len);
};

struct PPB_Var_1_1 {
  void (*AddRef)(struct PP_Var var);
  void (*Release)(struct PP_Var var);
  /* With no module argument, data is the first parameter. Calling a 1.0 table through this
     signature would hand the pointer over as the module. */
  struct PP_Var (*VarFromUtf8)(const char* data, uint32_t len);
  const char* (*VarToUtf8)(struct PP_Var var, uint32_t* len);
};

struct PPB_Var_1_2 {
  void (*AddRef)(struct PP_Var var);
  void (*Release)(struct PP_Var var);
  struct PP_Var (*VarFromUtf8)(const char* data, uint32_t len);
  const char* (*VarToUtf8)(struct PP_Var var, uint32_t* len);
  PP_Resource (*VarToResource)(struct PP_Var var);
  struct PP_Var (*VarFromResource)(PP_Resource resource);
};
typedef struct PPB_Var_1_2 PPB_Var;

PP_ASSERT_TABLE_SLOTS(struct PPB_Var_1_0, 4);
PP_ASSERT_TABLE_SLOTS(struct PPB_Var_1_1, 4);
PP_ASSERT_TABLE_SLOTS(struct PPB_Var_1_2, 6);

PP_EXTERN_C_END

#endif
