// The WGL backend's GL: a desktop OpenGL context made through WGL (opengl32.dll). Its entry
// points are loaded at run time (WglFunctions), so the Khronos ES 3.0 header gives only types,
// constants and the __stdcall pointer types; it declares no functions here. Included before the
// PPAPI GL table so both agree on the GL scalar types.
#ifndef WFHOST_SRC_WGL_HEADERS_H_
#define WFHOST_SRC_WGL_HEADERS_H_

#include <windows.h>

#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

// Desktop GL names the host uses that no ES header has.
#define WF_GL_VERTEX_PROGRAM_POINT_SIZE 0x8642
#define WF_GL_POINT_SPRITE 0x8861

#endif  // WFHOST_SRC_WGL_HEADERS_H_
