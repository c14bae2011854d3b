/* A small module in plain C on the bare browser interfaces, for end-to-end host tests.
 *
 * DidCreate logs its attributes ("refuse" as a name makes it answer PP_FALSE); DidChangeView
 * logs the view and posts {"type":"view",...}; page messages are dictionaries with a "type":
 *   "echo"    posts {"type":"echo","value":<value>} back
 *   "cycle"   posts an array that contains itself (the host must refuse to send it)
 *   "log-int" logs the int 42 at warning level
 *   "draw"    clears its 3D context (made and bound on first use) to "r","g","b" and swaps;
 *             the swap's completion posts {"type":"swapped","result":<code>}
 * Anything else is echoed the same way. A lost context logs "context lost", posts
 * {"type":"lost"} and is dropped. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb.h"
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
#include "ppapi/c/ppp.h"
#include "ppapi/c/ppp_graphics_3d.h"
#include "ppapi/c/ppp_instance.h"
#include "ppapi/c/ppp_messaging.h"

/* Defined here because no GL header is included. It is the standard mask bit for the colour
   buffer. */
#define GL_COLOR_BUFFER_BIT 0x00004000

/* These tables are filled in by PPP_InitializeModule, which fails if one of them is missing. The
   other functions therefore use them without a null check. */
static const struct PPB_Core_1_0* core;
static const struct PPB_Console_1_0* console;
static const struct PPB_Var_1_2* var;
static const struct PPB_VarArray_1_0* array;
static const struct PPB_VarDictionary_1_0* dict;
static const struct PPB_Messaging_1_0* messaging;
static const struct PPB_View_1_2* view;
static const struct PPB_Instance_1_0* instance_iface;
static const struct PPB_Graphics3D_1_0* g3d;
static const struct PPB_OpenGLES2* gl;

/* State kept per instance. An instance of 0 marks a free slot, and a context of 0 means none has
   been made yet. Width and height come from the last view change and give the size of the next
   context. */
struct Element {
  PP_Instance instance;
  PP_Resource context;
  int32_t width;
  int32_t height;
};
/* A fixed array, so a pointer to an element can be handed to a swap callback without the memory
   moving or being freed. */
static struct Element elements[8];

/* Find(0) gives the first free slot, because free slots hold instance 0. NULL means an unknown
   instance or, for 0, that all eight slots are taken. */
static struct Element* Find(PP_Instance instance) {
  for (int i = 0; i < 8; ++i) {
    if (elements[i].instance == instance) return &elements[i];
  }
  return NULL;
}

/* The caller owns the one reference returned and has to release it or pass it to Put. The length
   leaves out the closing NUL. */
static struct PP_Var Str(const char* text) {
  return var->VarFromUtf8(text, (uint32_t)strlen(text));
}

static void Logf(PP_Instance instance, PP_LogLevel level, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  /* Longer text is cut to 511 characters plus the NUL, never written past the buffer. */
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  struct PP_Var text = Str(line);
  console->Log(instance, level, text);
  var->Release(text);
}

/* Sets dict[key] = value and drops the caller's reference to value. */
static void Put(struct PP_Var d, const char* key, struct PP_Var value) {
  /* The dictionary takes its own reference to the value. A new string therefore goes from one
     reference to two in Set and back to one here, held by the dictionary. For numbers Release does
     nothing. */
  struct PP_Var k = Str(key);
  dict->Set(d, k, value);
  var->Release(k);
  var->Release(value);
}

static void PostTyped(PP_Instance instance, const char* type, const char* key,
                      struct PP_Var value) {
  struct PP_Var d = dict->Create();
  Put(d, "type", Str(type));
  /* Put uses up the caller's reference to value. With a NULL key value is not touched, so such a
     caller must pass something that holds no reference, as Graphics3DContextLost does. */
  if (key) Put(d, key, value);
  messaging->PostMessage(instance, d);
  var->Release(d);
}

static double Number(struct PP_Var d, const char* key) {
  struct PP_Var k = Str(key);
  struct PP_Var v = dict->Get(d, k);
  var->Release(k);
  /* Numbers carry no reference, so both early returns can skip Release. The page may send 1 or 1.0
     and get the same result; a missing key or another type gives 0.0. */
  if (v.type == PP_VARTYPE_DOUBLE) return v.value.as_double;
  if (v.type == PP_VARTYPE_INT32) return v.value.as_int;
  var->Release(v);
  return 0.0;
}

/* Called on the main thread once the swap that Draw started is done. A result of 0 posts
   {"type":"swapped","result":0}. */
static void SwapDone(void* user_data, int32_t result) {
  struct Element* e = (struct Element*)user_data;
  PostTyped(e->instance, "swapped", "result", PP_MakeInt32(result));
}

static void Draw(struct Element* e, struct PP_Var message) {
  if (!e->context) {
    /* Pairs of name and value, closed by NONE. After a view change to 32x16 the list reads WIDTH,
       32, HEIGHT, 16, NONE. */
    const int32_t attributes[] = {PP_GRAPHICS3DATTRIB_WIDTH, e->width, PP_GRAPHICS3DATTRIB_HEIGHT,
                                  e->height, PP_GRAPHICS3DATTRIB_NONE};
    e->context = g3d->Create(e->instance, 0, attributes);
    /* The context stays 0, so the next "draw" message tries again. */
    if (!e->context) {
      Logf(e->instance, PP_LOGLEVEL_ERROR, "no context");
      return;
    }
    if (!instance_iface->BindGraphics(e->instance, e->context)) {
      Logf(e->instance, PP_LOGLEVEL_ERROR, "BindGraphics failed");
    }
  }
  gl->ClearColor(e->context, (float)Number(message, "r"), (float)Number(message, "g"),
                 (float)Number(message, "b"), 1.0f);
  gl->Clear(e->context, GL_COLOR_BUFFER_BIT);
  /* With a callback given, the normal answer is PP_OK_COMPLETIONPENDING and the outcome arrives in
     SwapDone. Any other answer is an immediate error and is logged. */
  int32_t result = g3d->SwapBuffers(e->context, PP_MakeCompletionCallback(&SwapDone, e));
  if (result != PP_OK_COMPLETIONPENDING)
    Logf(e->instance, PP_LOGLEVEL_ERROR, "SwapBuffers answered %d", result);
}

static void DropContext(struct Element* e) {
  if (!e->context) return;
  core->ReleaseResource(e->context);
  /* Clearing the handle keeps a destroy that follows a lost context from releasing it twice, and
     makes the next draw create a new one. */
  e->context = 0;
}

static PP_Bool DidCreate(PP_Instance instance, uint32_t argc, const char* argn[],
                         const char* argv[]) {
  Logf(instance, PP_LOGLEVEL_LOG, "DidCreate %u", argc);
  PP_Bool accept = PP_TRUE;
  for (uint32_t i = 0; i < argc; ++i) {
    Logf(instance, PP_LOGLEVEL_LOG, "attr %s=%s", argn[i], argv[i]);
    /* The loop carries on after a refusal, so the remaining attributes are still logged. */
    if (strcmp(argn[i], "refuse") == 0) accept = PP_FALSE;
  }
  /* A refused instance takes a slot too; the host then calls DidDestroy for it, which frees the
     slot. With no slot left the instance still runs, but its "draw" messages are echoed. */
  struct Element* e = Find(0);
  if (e) {
    memset(e, 0, sizeof *e);
    e->instance = instance;
  }
  return accept;
}

static void DidDestroy(PP_Instance instance) {
  Logf(instance, PP_LOGLEVEL_LOG, "DidDestroy");
  struct Element* e = Find(instance);
  if (!e) return;
  /* Done while the slot still belongs to this instance; setting instance to 0 then frees it for
     another. */
  DropContext(e);
  e->instance = 0;
}

static void DidChangeView(PP_Instance instance, PP_Resource v) {
  /* Starts at zero so the log and the message have defined values even if GetRect fails. */
  struct PP_Rect rect = {{0, 0}, {0, 0}};
  view->GetRect(v, &rect);
  const float scale = view->GetDeviceScale(v);
  Logf(instance, PP_LOGLEVEL_LOG, "DidChangeView %dx%d scale=%.2f css=%.2f", rect.size.width,
       rect.size.height, scale, view->GetCSSScale(v));
  struct Element* e = Find(instance);
  if (e) {
    /* Only the numbers are copied. The view resource belongs to the caller and is neither kept nor
       released here. */
    e->width = rect.size.width;
    e->height = rect.size.height;
  }
  struct PP_Var d = dict->Create();
  Put(d, "type", Str("view"));
  Put(d, "width", PP_MakeInt32(rect.size.width));
  Put(d, "height", PP_MakeInt32(rect.size.height));
  Put(d, "deviceScale", PP_MakeDouble(scale));
  messaging->PostMessage(instance, d);
  var->Release(d);
}

static void DidChangeFocus(PP_Instance instance, PP_Bool has_focus) {}

static PP_Bool HandleDocumentLoad(PP_Instance instance, PP_Resource loader) { return PP_FALSE; }

static void HandleMessage(PP_Instance instance, struct PP_Var message) {
  char type[32] = "";
  if (message.type == PP_VARTYPE_DICTIONARY) {
    struct PP_Var k = Str("type");
    struct PP_Var t = dict->Get(message, k);
    uint32_t length = 0;
    const char* text = var->VarToUtf8(t, &length);
    /* Text that does not fit in 31 characters leaves type empty, so the message is echoed like an
       unknown one. The text has no closing NUL and belongs to t, so it is copied before t is
       released. */
    if (text && length < sizeof type) {
      memcpy(type, text, length);
      type[length] = '\0';
    }
    var->Release(t);
    var->Release(k);
  }
  struct Element* e = Find(instance);
  if (strcmp(type, "cycle") == 0) {
    struct PP_Var a = array->Create();
    /* The array now holds a reference to itself beside the one held here. Without the SetLength
       below, Release would leave one behind and the array would never die. */
    array->Set(a, 0, a);
    messaging->PostMessage(instance, a);
    array->SetLength(a, 0); /* breaks the cycle so the array can die */
    var->Release(a);
  } else if (strcmp(type, "log-int") == 0) {
    console->Log(instance, PP_LOGLEVEL_WARNING, PP_MakeInt32(42));
  } else if (strcmp(type, "draw") == 0 && e) {
    Draw(e, message);
  } else if (strcmp(type, "echo") == 0) {
    struct PP_Var k = Str("value");
    /* The reference that Get returns goes to PostTyped, which uses it up, so there is no Release
       for it here. */
    struct PP_Var value = dict->Get(message, k);
    var->Release(k);
    PostTyped(instance, "echo", "value", value);
  } else {
    /* PostTyped uses up one reference and the last line of this function releases another, so the
       single one received has to become two. */
    var->AddRef(message);
    PostTyped(instance, "echo", "value", message);
  }
  var->Release(message); /* the module owns the reference it was given */
}

static void Graphics3DContextLost(PP_Instance instance) {
  Logf(instance, PP_LOGLEVEL_ERROR, "context lost");
  struct Element* e = Find(instance);
  /* Dropped before the page is told, so a "draw" sent in reply starts with a new context. */
  if (e) DropContext(e);
  PostTyped(instance, "lost", NULL, PP_MakeUndefined());
}

/* The order must match the fields of PPP_Instance_1_1, since the functions are assigned by
   position. */
static const struct PPP_Instance_1_1 kInstance = {&DidCreate, &DidDestroy, &DidChangeView,
                                                  &DidChangeFocus, &HandleDocumentLoad};
static const struct PPP_Messaging_1_0 kMessaging = {&HandleMessage};
static const struct PPP_Graphics3D_1_0 kGraphics3D = {&Graphics3DContextLost};

PP_EXPORT int32_t PPP_InitializeModule(PP_Module module, PPB_GetInterface get) {
  core = get(PPB_CORE_INTERFACE_1_0);
  console = get(PPB_CONSOLE_INTERFACE_1_0);
  var = get(PPB_VAR_INTERFACE_1_2);
  array = get(PPB_VAR_ARRAY_INTERFACE_1_0);
  dict = get(PPB_VAR_DICTIONARY_INTERFACE_1_0);
  messaging = get(PPB_MESSAGING_INTERFACE_1_0);
  view = get(PPB_VIEW_INTERFACE_1_2);
  instance_iface = get(PPB_INSTANCE_INTERFACE_1_0);
  g3d = get(PPB_GRAPHICS_3D_INTERFACE_1_0);
  gl = get(PPB_OPENGLES2_INTERFACE_1_0);
  if (!core || !console || !var || !array || !dict || !messaging || !view || !instance_iface ||
      !g3d || !gl) {
    /* The host treats an answer other than PP_OK as a failed load. */
    return PP_ERROR_NOINTERFACE;
  }
  /* Clears slots left by an earlier load if the library stayed in memory between the two. */
  memset(elements, 0, sizeof elements);
  return PP_OK;
}

/* Nothing is left to free: contexts go in DidDestroy, which the host calls for live instances
   before shutdown, and the tables belong to the host. */
PP_EXPORT void PPP_ShutdownModule(void) {}

/* Names must match in full, version included. The tables are static, so the pointers hold for as
   long as the module stays loaded. */
PP_EXPORT const void* PPP_GetInterface(const char* name) {
  if (strcmp(name, PPP_INSTANCE_INTERFACE_1_1) == 0) return &kInstance;
  if (strcmp(name, PPP_MESSAGING_INTERFACE_1_0) == 0) return &kMessaging;
  if (strcmp(name, PPP_GRAPHICS_3D_INTERFACE_1_0) == 0) return &kGraphics3D;
  return NULL;
}
