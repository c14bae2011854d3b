// The WGL backend's side of one PPB_Graphics3D context: a desktop OpenGL (compatibility
// profile) context made through WGL on a hidden window of the host's. It draws into a
// framebuffer object standing in for the module's default framebuffer, and a second one holds
// the presented picture; the two trade places at a swap (default_framebuffer.h). The window's
// own buffer is never drawn to.
//
// Threads: main thread only (the thread that made the window), and every operation except
// Create requires this context to be current (WglWindow::MakeCurrent).
#ifndef WFHOST_SRC_WGL_CONTEXT_H_
#define WFHOST_SRC_WGL_CONTEXT_H_

#include "wgl_headers.h"  // first: the PPAPI table then takes the Khronos GL types

#include <map>
#include <memory>
#include <string>

#include "default_framebuffer.h"
#include "gl_backend.h"
#include "gl_entry.h"
#include "ppapi/c/ppb_opengles2.h"
#include "wfhost/picture.h"

namespace wfhost {

// GL's entry point for a GLES2 table member: the member's signature without its context
// argument, in GL's calling convention.
template <typename Member>
struct WglPointer;
template <typename R, typename... A>
struct WglPointer<R (*)(PP_Resource, A...)> {
  using type = R(GL_APIENTRY*)(A...);
};

// The GL entry points of the window's pixel format: one for every member of the GLES2 table,
// and the fences presenting needs beyond them. wglGetProcAddress answers the newer ones,
// opengl32.dll's exports the OpenGL 1.1 ones.
struct WglFunctions {
#define WF_WGL_POINTER(name) WglPointer<decltype(PPB_OpenGLES2_1_0::name)>::type name = nullptr;
  WF_GL_ALL_MEMBERS(WF_WGL_POINTER)
#undef WF_WGL_POINTER
  PFNGLFENCESYNCPROC FenceSync = nullptr;
  PFNGLCLIENTWAITSYNCPROC ClientWaitSync = nullptr;
  PFNGLDELETESYNCPROC DeleteSync = nullptr;

  // Needs a current context. False with *error naming the first entry point GL lacks.
  bool Load(std::string* error);
};

// The host's hidden window with its pixel format, the GL entry points, and the record of which
// context is current on the main thread.
class WglWindow {
 public:
  WglWindow() = default;
  ~WglWindow();  // releases the current context and destroys the window
  WglWindow(const WglWindow&) = delete;
  WglWindow& operator=(const WglWindow&) = delete;

  bool Initialize(std::string* error);  // idempotent
  HDC dc() const { return dc_; }
  // Skips the WGL call when `context` is already current.
  bool MakeCurrent(HGLRC context);
  void ReleaseCurrent();
  // Loads the entry points once; needs a current context.
  bool LoadFunctions(std::string* error);
  const WglFunctions& gl() const { return gl_; }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC current_ = nullptr;
  bool loaded_ = false;
  WglFunctions gl_;
};

// The module's shader texts, by shader name, for the contexts of one share group: GL holds the
// text the host compiled, the module is answered with its own.
using ModuleShaderTexts = std::map<GLuint, std::string>;

class WglContext : public DefaultFramebuffer<WglFunctions> {
 public:
  // Creates the WGL context and makes it current. `share` may be null.
  static std::unique_ptr<WglContext> Create(WglWindow* window, const WglContext* share,
                                            bool depth_stencil, std::string* error);
  ~WglContext() override;  // makes itself current to free its objects, then deletes the WGL context
  WglContext(const WglContext&) = delete;
  WglContext& operator=(const WglContext&) = delete;

  bool MakeCurrent() override { return window_->MakeCurrent(context_); }
  using Functions = WglFunctions;  // for gl_forwarding_table.h
  ModuleShaderTexts& shader_texts() { return *shader_texts_; }

 private:
  WglContext(WglWindow* window, HGLRC context, std::shared_ptr<ModuleShaderTexts> shader_texts);

  WglWindow* window_;                                // not owned; outlives every context
  HGLRC context_;                                    // owned
  std::shared_ptr<ModuleShaderTexts> shader_texts_;  // shared with the contexts sharing objects
};

// The text the desktop GL compiles for a module's shader: a shader that does not begin with
// its own "#version" is GLSL ES 1.00, as on an ES 2.0 GL, so "#version 100" goes in front,
// followed by a "#line" that keeps the module's line numbers in compile logs.
std::string GlslEsShaderText(const std::string& module_text);

}  // namespace wfhost

#endif  // WFHOST_SRC_WGL_CONTEXT_H_
