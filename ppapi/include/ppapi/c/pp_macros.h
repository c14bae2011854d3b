/* Compile-time layout checks shared by the C declarations. */
#ifndef WF_PPAPI_C_PP_MACROS_H_
#define WF_PPAPI_C_PP_MACROS_H_

#ifdef __cplusplus
#define PP_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#define PP_EXTERN_C_BEGIN extern "C" {
#define PP_EXTERN_C_END }
#else
#define PP_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#define PP_EXTERN_C_BEGIN
#define PP_EXTERN_C_END
#endif

/* Every enum of the interface is four bytes wide. */
#define PP_ASSERT_ENUM_SIZE(name) PP_STATIC_ASSERT(sizeof(name) == 4, #name " must be 4 bytes")

/* Interface tables are plain arrays of function pointers. */
#define PP_ASSERT_TABLE_SLOTS(type, slots) \
  PP_STATIC_ASSERT(sizeof(type) == (slots) * sizeof(void*), #type " must have " #slots " slots")

#if defined(_WIN32)
#define PP_EXPORT __declspec(dllexport)
#else
#define PP_EXPORT __attribute__((visibility("default")))
#endif

#endif
