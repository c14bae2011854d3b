// The 32-bit layouts of the records and tables that cross the plugin's boundaries, checked when
// this target is compiled (a wrong size fails the build). The numbers are bytes on 32-bit
// Windows.
#include "engine/rtc_engine.h"
#include "engine/video_frame.h"
#include "ppapi/c/pp_completion_callback.h"
#include "ppapi/c/pp_var.h"
#include "ppapi/c/ppb_console.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_messaging.h"
#include "ppapi/c/ppb_opengles2.h"
#include "ppapi/c/ppb_var.h"
#include "ppapi/c/ppb_var_array.h"
#include "ppapi/c/ppb_var_dictionary.h"
#include "ppapi/c/ppb_view.h"
#include "ppapi/c/ppp_graphics_3d.h"
#include "ppapi/c/ppp_input_event.h"
#include "ppapi/c/ppp_instance.h"
#include "ppapi/c/ppp_messaging.h"

#include <cstddef>

#if !defined(_WIN32) || defined(_WIN64)
#error "these are the layouts of 32-bit Windows"
#endif

// Engine records.
static_assert(sizeof(korsu::media::VideoRenderContext) == 32, "VideoRenderContext");
// The offsets matter as well as the size: two fields could trade places and still add up to 32
// bytes.
static_assert(offsetof(korsu::media::VideoRenderContext, sizeObserver) == 0,
              "VideoRenderContext.sizeObserver");
static_assert(offsetof(korsu::media::VideoRenderContext, view) == 4, "VideoRenderContext.view");
// Starting at 8 in a 32-byte record leaves 32 - 8 = 24 bytes from here to the end.
static_assert(offsetof(korsu::media::VideoRenderContext, reserved) == 8,
              "VideoRenderContext: 24 copied bytes");
static_assert(sizeof(korsu::rtc::RenderCanvas) == 16, "RenderCanvas");

// PPAPI values passed by value.
static_assert(sizeof(PP_Var) == 16, "PP_Var");
// The 4-byte type is followed by 4 bytes of padding so that the 8-byte value starts at offset 8,
// which gives the 16 bytes above.
static_assert(alignof(PP_Var) == 8, "PP_Var's double forces 8-byte alignment");
// Two 4-byte pointers, the function and its user data, and a 4-byte flags field.
static_assert(sizeof(PP_CompletionCallback) == 12, "PP_CompletionCallback");
static_assert(sizeof(PP_Rect) == 16, "PP_Rect");

// Interface tables: 4 bytes a slot.
static_assert(sizeof(PPB_Core_1_0) == 6 * 4, "PPB_Core;1.0");
static_assert(sizeof(PPB_Console_1_0) == 2 * 4, "PPB_Console;1.0");
static_assert(sizeof(PPB_Var_1_0) == 4 * 4, "PPB_Var;1.0");
// The same size as 1.0, so this check cannot tell the two versions apart; they differ in the
// parameters of VarFromUtf8, not in the number of slots.
static_assert(sizeof(PPB_Var_1_1) == 4 * 4, "PPB_Var;1.1");
static_assert(sizeof(PPB_Var_1_2) == 6 * 4, "PPB_Var;1.2");
static_assert(sizeof(PPB_VarArray_1_0) == 5 * 4, "PPB_VarArray;1.0");
static_assert(sizeof(PPB_VarDictionary_1_0) == 6 * 4, "PPB_VarDictionary;1.0");
static_assert(sizeof(PPB_Messaging_1_0) == 1 * 4, "PPB_Messaging;1.0");
static_assert(sizeof(PPB_Messaging_1_2) == 3 * 4, "PPB_Messaging;1.2");
static_assert(sizeof(PPB_View_1_0) == 6 * 4, "PPB_View;1.0");
static_assert(sizeof(PPB_View_1_1) == 8 * 4, "PPB_View;1.1");
// Each View version appends to the one before, 6, 8 and then 9 slots, so the earlier slots keep
// their offsets.
static_assert(sizeof(PPB_View_1_2) == 9 * 4, "PPB_View;1.2");
static_assert(sizeof(PPB_Instance_1_0) == 2 * 4, "PPB_Instance;1.0");
static_assert(sizeof(PPB_Graphics3D_1_0) == 8 * 4, "PPB_Graphics3D;1.0");
// 142 slots make 568 bytes. A function pointer missing from the middle would shift each later one
// by 4 bytes, and the size would then differ.
static_assert(sizeof(PPB_OpenGLES2_1_0) == 142 * 4, "PPB_OpenGLES2;1.0");
static_assert(sizeof(PPP_Instance_1_1) == 5 * 4, "PPP_Instance;1.1");
static_assert(sizeof(PPP_Messaging_1_0) == 1 * 4, "PPP_Messaging;1.0");
static_assert(sizeof(PPP_InputEvent_0_1) == 1 * 4, "PPP_InputEvent;0.1");
static_assert(sizeof(PPP_Graphics3D_1_0) == 1 * 4, "PPP_Graphics_3D;1.0");
