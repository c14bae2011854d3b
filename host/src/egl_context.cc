#include "egl_context.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace wfhost {
namespace {

// Mesa loads its driver (swrast_dri.so, with LLVM) for a display and unloads it when the last
// display ends. Kept loaded instead: hosts made one after another reuse it, and the driver's
// one-time allocations stay reachable from its own globals, where a leak checker run at exit
// sees them (unloaded, they show as leaks in code it can no longer name).
void KeepDriversLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* found) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so")) {
          static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
        }
        return 0;
      },
      &drivers);
  for (const std::string& driver : drivers) {  // outside the loader's list walk
    if (void* handle = dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) {
      dlclose(handle);  // RTLD_NODELETE outlives the handle
    }
  }
}

}  // namespace

EglDisplay::~EglDisplay() {
  if (display_ == EGL_NO_DISPLAY) return;
  ReleaseCurrent();
  eglTerminate(display_);
  eglReleaseThread();
}

bool EglDisplay::Initialize(std::string* error) {
  if (display_ != EGL_NO_DISPLAY) return true;
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_platform_display) {
    *error = "EGL has no eglGetPlatformDisplayEXT";
    return false;
  }
  EGLDisplay display =
      get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    *error = "no surfaceless EGL display (Mesa's EGL missing?)";
    return false;
  }
  EGLint major = 0;
  EGLint minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    *error = "eglInitialize failed with EGL error " + std::to_string(eglGetError());
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    eglTerminate(display);
    *error = "eglBindAPI(EGL_OPENGL_ES_API) failed";
    return false;
  }
  KeepDriversLoaded();
  display_ = display;
  return true;
}

bool EglDisplay::MakeCurrent(EGLContext context) {
  if (context == current_) return true;
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return false;
  current_ = context;
  return true;
}

void EglDisplay::ReleaseCurrent() {
  if (current_ == EGL_NO_CONTEXT) return;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  current_ = EGL_NO_CONTEXT;
}

EglContext::EglContext(EglDisplay* display, EGLContext context)
    : DefaultFramebuffer(&EsEntryPoints()), display_(display), context_(context) {}

std::unique_ptr<EglContext> EglContext::Create(EglDisplay* display, const EglContext* share,
                                               bool depth_stencil, std::string* error) {
  // Asked for ES 2, Mesa answers with its newest ES; presenting needs ES 3's fences.
  const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display->display(), EGL_NO_CONFIG_KHR,
                                        share ? share->context_ : EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    *error = "eglCreateContext failed with EGL error " + std::to_string(eglGetError());
    return nullptr;
  }
  std::unique_ptr<EglContext> gl(new EglContext(display, context));
  if (!gl->MakeCurrent()) {
    *error = "eglMakeCurrent failed with EGL error " + std::to_string(eglGetError());
    return nullptr;
  }
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3) {
    *error = "the GL is older than OpenGL ES 3.0 (no fences); the host cannot present";
    return nullptr;
  }

  gl->MakeFramebuffers(depth_stencil);
  return gl;
}

EglContext::~EglContext() {
  if (MakeCurrent()) FreeFramebuffers();
  display_->ReleaseCurrent();
  eglDestroyContext(display_->display(), context_);
}

}  // namespace wfhost
