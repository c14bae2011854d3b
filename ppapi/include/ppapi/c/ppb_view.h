/* "PPB_View;1.0", "PPB_View;1.1", "PPB_View;1.2": each version appends slots. */
#ifndef WF_PPAPI_C_PPB_VIEW_H_
#define WF_PPAPI_C_PPB_VIEW_H_

#include "ppapi/c/pp_types.h"

/* Function tables for querying a view resource, the kind handed to the module by DidChangeView,
   about its geometry, visibility and scaling. Rectangles and offsets are written through
   out-pointers, with a PP_Bool telling whether the query succeeded. Because later versions repeat
   the earlier slots in the same order, a newer table can be read through an older layout. */
PP_EXTERN_C_BEGIN

#define PPB_VIEW_INTERFACE_1_0 "PPB_View;1.0"
#define PPB_VIEW_INTERFACE_1_1 "PPB_View;1.1"
#define PPB_VIEW_INTERFACE_1_2 "PPB_View;1.2"
#define PPB_VIEW_INTERFACE PPB_VIEW_INTERFACE_1_2

struct PPB_View_1_0 {
  PP_Bool (*IsView)(PP_Resource resource);
  PP_Bool (*GetRect)(PP_Resource resource, struct PP_Rect* rect);
  PP_Bool (*IsFullscreen)(PP_Resource resource);
  PP_Bool (*IsVisible)(PP_Resource resource);
  PP_Bool (*IsPageVisible)(PP_Resource resource);
  PP_Bool (*GetClipRect)(PP_Resource resource, struct PP_Rect* clip);
};

struct PPB_View_1_1 {
  PP_Bool (*IsView)(PP_Resource resource);
  PP_Bool (*GetRect)(PP_Resource resource, struct PP_Rect* rect);
  PP_Bool (*IsFullscreen)(PP_Resource resource);
  PP_Bool (*IsVisible)(PP_Resource resource);
  PP_Bool (*IsPageVisible)(PP_Resource resource);
  PP_Bool (*GetClipRect)(PP_Resource resource, struct PP_Rect* clip);
  /* First slot beyond 1.0, at index 6. With 8-byte pointers that is offset 48, exactly where a 1.0
     table ends, so this must not be read from a table obtained under the 1.0 name. */
  float (*GetDeviceScale)(PP_Resource resource); /* 0.0 for an invalid resource */
  float (*GetCSSScale)(PP_Resource resource);
};

struct PPB_View_1_2 {
  PP_Bool (*IsView)(PP_Resource resource);
  PP_Bool (*GetRect)(PP_Resource resource, struct PP_Rect* rect);
  PP_Bool (*IsFullscreen)(PP_Resource resource);
  PP_Bool (*IsVisible)(PP_Resource resource);
  PP_Bool (*IsPageVisible)(PP_Resource resource);
  PP_Bool (*GetClipRect)(PP_Resource resource, struct PP_Rect* clip);
  float (*GetDeviceScale)(PP_Resource resource);
  float (*GetCSSScale)(PP_Resource resource);
  /* Index 8, just past the eight slots of 1.1. */
  PP_Bool (*GetScrollOffset)(PP_Resource resource, struct PP_Point* offset);
};
typedef struct PPB_View_1_2 PPB_View;

PP_ASSERT_TABLE_SLOTS(struct PPB_View_1_0, 6);
PP_ASSERT_TABLE_SLOTS(struct PPB_View_1_1, 8);
PP_ASSERT_TABLE_SLOTS(struct PPB_View_1_2, 9);

PP_EXTERN_C_END

#endif
