// Set-up of the module's OpenGL ES 2.0 glue (gles2.h): the host's GLES2 tables and the
// calling thread's current context. C++ linkage, like the GL functions (see gles2.h).
//
// The tables are process-wide and set on the main thread; only the current context is per
// thread. Within one module, tables once obtained are kept. When a different module (or a
// different getter) initializes the glue, every table is asked again: a real host loads one
// module per process, but tests run many hosts one after another in one process.
#ifndef WF_PPAPI_GLES2_GL2EXT_PPAPI_H_
#define WF_PPAPI_GLES2_GL2EXT_PPAPI_H_

#include "ppapi/c/pp_types.h"
#include "ppapi/c/ppb.h"
#include "ppapi/c/ppb_opengles2.h"

#define PPB_OPENGLES2_INSTANCEDARRAYS_INTERFACE "PPB_OpenGLES2InstancedArrays;1.0"
#define PPB_OPENGLES2_FRAMEBUFFERBLIT_INTERFACE "PPB_OpenGLES2FramebufferBlit;1.0"
#define PPB_OPENGLES2_FRAMEBUFFERMULTISAMPLE_INTERFACE "PPB_OpenGLES2FramebufferMultisample;1.0"
#define PPB_OPENGLES2_CHROMIUMENABLEFEATURE_INTERFACE "PPB_OpenGLES2ChromiumEnableFeature;1.0"
#define PPB_OPENGLES2_CHROMIUMMAPSUB_INTERFACE "PPB_OpenGLES2ChromiumMapSub;1.0"
#define PPB_OPENGLES2_QUERY_INTERFACE "PPB_OpenGLES2Query;1.0"
#define PPB_OPENGLES2_VERTEXARRAYOBJECT_INTERFACE "PPB_OpenGLES2VertexArrayObject;1.0"
#define PPB_OPENGLES2_DRAWBUFFERS_DEV_INTERFACE "PPB_OpenGLES2DrawBuffers(Dev);1.0"

// Asks the browser for "PPB_OpenGLES2;1.0" and the eight extension tables, filling only
// empty slots. GL_TRUE only when the main table is there; missing extensions do not count.
// GL_FALSE for a null getter.
GLboolean glInitializePPAPI(PPB_GetInterface get_browser_interface);
// Forgets the main table (the extension tables stay). Always GL_TRUE.
GLboolean glTerminatePPAPI();

// Stores the context for the calling thread: no check, no host call, no reference taken.
void glSetCurrentContextPPAPI(PP_Resource context);
// The calling thread's context; 0 if never set.
PP_Resource glGetCurrentContextPPAPI();

// The main table, or null before a successful initialize and after terminate.
const struct PPB_OpenGLES2* glGetInterfacePPAPI();

// The extension tables, or null. Their layouts are not declared here; none is used yet.
const void* glGetInstancedArraysInterfacePPAPI();
const void* glGetFramebufferBlitInterfacePPAPI();
const void* glGetFramebufferMultisampleInterfacePPAPI();
const void* glGetChromiumEnableFeatureInterfacePPAPI();
const void* glGetChromiumMapSubInterfacePPAPI();
const void* glGetQueryInterfacePPAPI();
const void* glGetVertexArrayObjectInterfacePPAPI();
const void* glGetDrawBuffersInterfacePPAPI();

#endif  // WF_PPAPI_GLES2_GL2EXT_PPAPI_H_
