// Conversions between C++ bool and the 4-byte PP_Bool of the interfaces.
#ifndef WF_PPAPI_CPP_PP_BOOL_H_
#define WF_PPAPI_CPP_PP_BOOL_H_

#include "ppapi/c/pp_types.h"

namespace pp {

inline PP_Bool BoolToPPBool(bool value) { return value ? PP_TRUE : PP_FALSE; }
// Any non-zero value counts as true.
inline bool PPBoolToBool(PP_Bool value) { return value != PP_FALSE; }

}  // namespace pp

#endif  // WF_PPAPI_CPP_PP_BOOL_H_
