// The EGL backend's GL: Mesa's OpenGL ES (the host may use ES 3 calls for presenting; the module
// only gets ES 2.0 through PPB_OpenGLES2). Included before the PPAPI GL table so both agree on
// the GL scalar types.
#ifndef WFHOST_SRC_EGL_HEADERS_H_
#define WFHOST_SRC_EGL_HEADERS_H_

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#endif  // WFHOST_SRC_EGL_HEADERS_H_
