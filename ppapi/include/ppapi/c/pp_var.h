/* PP_Var: the 16-byte tagged value exchanged with the host. */
#ifndef WF_PPAPI_C_PP_VAR_H_
#define WF_PPAPI_C_PP_VAR_H_

#include "ppapi/c/pp_types.h"

PP_EXTERN_C_BEGIN

typedef enum {
  PP_VARTYPE_UNDEFINED = 0,
  PP_VARTYPE_NULL = 1,
  PP_VARTYPE_BOOL = 2,
  PP_VARTYPE_INT32 = 3,
  PP_VARTYPE_DOUBLE = 4,
  PP_VARTYPE_STRING = 5,
  PP_VARTYPE_OBJECT = 6,
  PP_VARTYPE_ARRAY = 7,
  PP_VARTYPE_DICTIONARY = 8,
  PP_VARTYPE_ARRAY_BUFFER = 9,
  PP_VARTYPE_RESOURCE = 10
} PP_VarType;
PP_ASSERT_ENUM_SIZE(PP_VarType);

/* All four members are kept: on x86-64 System V a double-only union would travel in SSE
   registers and break the by-value ABI. */
union PP_VarValue {
  PP_Bool as_bool;
  int32_t as_int;
  double as_double;
  int64_t as_id; /* strings, arrays, dictionaries, array buffers, resources; never 0 */
};

struct PP_Var {
  PP_VarType type;
  int32_t padding; /* keeps value at offset 8 on every compiler; always 0 */
  union PP_VarValue value;
};

PP_STATIC_ASSERT(sizeof(struct PP_Var) == 16, "PP_Var is 16 bytes");
PP_STATIC_ASSERT(offsetof(struct PP_Var, padding) == 4, "PP_Var.padding");
PP_STATIC_ASSERT(offsetof(struct PP_Var, value) == 8, "PP_Var.value");

/* Types above PP_VARTYPE_DOUBLE carry a host reference. */
#define PP_VarIsRefCounted(var) ((var).type > PP_VARTYPE_DOUBLE)

static inline struct PP_Var PP_MakeUndefined(void) {
  struct PP_Var v = {PP_VARTYPE_UNDEFINED, 0, {PP_FALSE}};
  return v;
}
static inline struct PP_Var PP_MakeNull(void) {
  struct PP_Var v = {PP_VARTYPE_NULL, 0, {PP_FALSE}};
  return v;
}
static inline struct PP_Var PP_MakeBool(PP_Bool value) {
  struct PP_Var v = {PP_VARTYPE_BOOL, 0, {PP_FALSE}};
  v.value.as_bool = value;
  return v;
}
static inline struct PP_Var PP_MakeInt32(int32_t value) {
  struct PP_Var v = {PP_VARTYPE_INT32, 0, {PP_FALSE}};
  v.value.as_int = value;
  return v;
}
static inline struct PP_Var PP_MakeDouble(double value) {
  struct PP_Var v = {PP_VARTYPE_DOUBLE, 0, {PP_FALSE}};
  v.value.as_double = value;
  return v;
}

PP_EXTERN_C_END

#endif
