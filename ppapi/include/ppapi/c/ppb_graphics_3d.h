/* "PPB_Graphics3D;1.0": the element's 3D context. */
#ifndef WF_PPAPI_C_PPB_GRAPHICS_3D_H_
#define WF_PPAPI_C_PPB_GRAPHICS_3D_H_

#include "ppapi/c/pp_completion_callback.h"
#include "ppapi/c/pp_graphics_3d.h"
#include "ppapi/c/pp_types.h"

PP_EXTERN_C_BEGIN

#define PPB_GRAPHICS_3D_INTERFACE_1_0 "PPB_Graphics3D;1.0"
#define PPB_GRAPHICS_3D_INTERFACE PPB_GRAPHICS_3D_INTERFACE_1_0

struct PPB_Graphics3D_1_0 {
  /* The first parameter is typed as a resource, whatever its name suggests. */
  int32_t (*GetAttribMaxValue)(PP_Resource instance, int32_t attribute, int32_t* value);
  /* attrib_list: name/value pairs ended by PP_GRAPHICS3DATTRIB_NONE; may be null. 0 on failure. */
  PP_Resource (*Create)(PP_Instance instance, PP_Resource share_context,
                        const int32_t attrib_list[]);
  PP_Bool (*IsGraphics3D)(PP_Resource resource);
  int32_t (*GetAttribs)(PP_Resource context, int32_t attrib_list[]);
  int32_t (*SetAttribs)(PP_Resource context, const int32_t attrib_list[]);
  int32_t (*GetError)(PP_Resource context);
  int32_t (*ResizeBuffers)(PP_Resource context, int32_t width, int32_t height);
  int32_t (*SwapBuffers)(PP_Resource context, struct PP_CompletionCallback callback);
};
typedef struct PPB_Graphics3D_1_0 PPB_Graphics3D;
PP_ASSERT_TABLE_SLOTS(struct PPB_Graphics3D_1_0, 8);

PP_EXTERN_C_END

#endif
