/* Basic handle, boolean, time and geometry types of the browser interfaces. */
#ifndef WF_PPAPI_C_PP_TYPES_H_
#define WF_PPAPI_C_PP_TYPES_H_

#include <stddef.h>
#include <stdint.h>

#include "ppapi/c/pp_macros.h"

/* Defines the plain values that cross the C interface, with asserts that stop the build if a
   compiler sizes or lays out the checked types differently. */
PP_EXTERN_C_BEGIN

typedef int32_t PP_Instance; /* one per embedded element; never 0 */
typedef int32_t PP_Module;   /* never 0 */
/* Copying the integer takes no reference, so each holder must account for its own. */
typedef int32_t PP_Resource; /* reference-counted through PPB_Core; 0 means none */

typedef enum { PP_FALSE = 0, PP_TRUE = 1 } PP_Bool;
/* The values 0 and 1 would fit in one byte, which some compiler settings choose for such an enum. */
PP_ASSERT_ENUM_SIZE(PP_Bool);

typedef double PP_Time;
typedef double PP_TimeTicks;
typedef double PP_TimeDelta;

struct PP_Point {
  int32_t x;
  int32_t y;
};
struct PP_FloatPoint {
  float x;
  float y;
};
struct PP_Size {
  int32_t width;
  int32_t height;
};
struct PP_FloatSize {
  float width;
  float height;
};
struct PP_Rect {
  struct PP_Point point;
  struct PP_Size size;
};
struct PP_FloatRect {
  struct PP_FloatPoint point;
  struct PP_FloatSize size;
};

PP_STATIC_ASSERT(sizeof(struct PP_Point) == 8, "PP_Point");
PP_STATIC_ASSERT(sizeof(struct PP_FloatPoint) == 8, "PP_FloatPoint");
PP_STATIC_ASSERT(sizeof(struct PP_Size) == 8, "PP_Size");
PP_STATIC_ASSERT(sizeof(struct PP_FloatSize) == 8, "PP_FloatSize");
PP_STATIC_ASSERT(sizeof(struct PP_Rect) == 16, "PP_Rect");
/* Swapping point and size would still give 16 bytes, so only this offset check catches it. */
PP_STATIC_ASSERT(offsetof(struct PP_Rect, size) == 8, "PP_Rect.size");
PP_STATIC_ASSERT(sizeof(struct PP_FloatRect) == 16, "PP_FloatRect");

PP_EXTERN_C_END

#endif
