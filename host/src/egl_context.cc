#include "egl_context.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <utility>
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

// Host GL work must not disturb what the module set. These save and restore the few pieces of
// state that presenting and reading back touch.
class ScopedRenderbufferBinding {
 public:
  ScopedRenderbufferBinding() { glGetIntegerv(GL_RENDERBUFFER_BINDING, &saved_); }
  ~ScopedRenderbufferBinding() { glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(saved_)); }

 private:
  GLint saved_ = 0;
};

class ScopedScissorOff {
 public:
  ScopedScissorOff() : was_on_(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE) {
    if (was_on_) glDisable(GL_SCISSOR_TEST);
  }
  ~ScopedScissorOff() {
    if (was_on_) glEnable(GL_SCISSOR_TEST);
  }

 private:
  bool was_on_;
};

class ScopedPackState {
 public:
  ScopedPackState() {
    for (size_t i = 0; i < kCount; ++i) glGetIntegerv(kNames[i], &saved_[i]);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  ~ScopedPackState() {
    for (size_t i = 0; i < kCount; ++i) glPixelStorei(kNames[i], saved_[i]);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_buffer_));
  }

 private:
  static constexpr size_t kCount = 4;
  static constexpr GLenum kNames[kCount] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                            GL_PACK_SKIP_PIXELS};
  GLint saved_[kCount] = {};
  GLint pack_buffer_ = 0;
};

}  // namespace

EglDisplay::~EglDisplay() {
  if (display_ == EGL_NO_DISPLAY) return;
  ReleaseCurrent();
  eglTerminate(display_);
  eglReleaseThread();
}

bool EglDisplay::Initialize(std::string* error) {
  if (display_ != EGL_NO_DISPLAY) return true;
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_platform_display) {
    *error = "EGL has no eglGetPlatformDisplayEXT";
    return false;
  }
  EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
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

EglContext::EglContext(EglDisplay* display, EGLContext context) : display_(display), context_(context) {}

std::unique_ptr<EglContext> EglContext::Create(EglDisplay* display, const EglContext* share,
                                             bool depth_stencil, std::string* error) {
  // Asked for ES 2, Mesa answers with its newest ES; presenting needs ES 3's blit.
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
    *error = "the GL is older than OpenGL ES 3.0; the host cannot present";
    return nullptr;
  }

  glGenFramebuffers(1, &gl->draw_fbo_);
  glGenFramebuffers(1, &gl->presented_fbo_);
  glGenRenderbuffers(1, &gl->color_rb_);
  glGenRenderbuffers(1, &gl->presented_rb_);
  if (depth_stencil) glGenRenderbuffers(1, &gl->depth_stencil_rb_);

  // Attachments are made once; Resize only changes the storage behind them.
  glBindRenderbuffer(GL_RENDERBUFFER, gl->color_rb_);
  glBindRenderbuffer(GL_RENDERBUFFER, gl->presented_rb_);
  if (depth_stencil) glBindRenderbuffer(GL_RENDERBUFFER, gl->depth_stencil_rb_);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The two framebuffers trade places at every swap, so each has its own colour and both
  // share the one depth/stencil buffer (its contents after a swap are undefined either way).
  const GLuint framebuffers[] = {gl->presented_fbo_, gl->draw_fbo_};
  const GLuint colours[] = {gl->presented_rb_, gl->color_rb_};
  for (int i = 0; i < 2; ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colours[i]);
    if (depth_stencil) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                gl->depth_stencil_rb_);
    }
  }
  return gl;
}

EglContext::~EglContext() {
  if (MakeCurrent()) {
    if (present_fence_) glDeleteSync(present_fence_);
    const GLuint framebuffers[] = {draw_fbo_, presented_fbo_};
    glDeleteFramebuffers(2, framebuffers);
    const GLuint renderbuffers[] = {color_rb_, presented_rb_, depth_stencil_rb_};
    glDeleteRenderbuffers(depth_stencil_rb_ ? 3 : 2, renderbuffers);
  }
  display_->ReleaseCurrent();
  eglDestroyContext(display_->display(), context_);
}

void EglContext::BindModuleFramebuffer(GLenum target, GLuint framebuffer) {
  glBindFramebuffer(target, framebuffer == 0 ? draw_fbo_ : framebuffer);
  // ES 2 has only GL_FRAMEBUFFER. No glGetError here: it would take the module's errors.
  if (target == GL_FRAMEBUFFER) module_framebuffer_ = framebuffer;
}

void EglContext::AfterFramebuffersDeleted(GLsizei n, const GLuint* framebuffers) {
  for (GLsizei i = 0; framebuffers && i < n; ++i) {
    if (framebuffers[i] != 0 && framebuffers[i] == module_framebuffer_) module_framebuffer_ = 0;
  }
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  if (bound == 0) glBindFramebuffer(GL_FRAMEBUFFER, MappedModuleFramebuffer());
}

void EglContext::AllocateRenderbuffer(GLuint renderbuffer, GLenum format, GLsizei width, GLsizei height) {
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

void EglContext::Resize(int32_t width, int32_t height, bool set_viewport, bool set_scissor) {
  {
    ScopedRenderbufferBinding keep_binding;
    AllocateRenderbuffer(color_rb_, GL_RGBA8, width, height);
    if (depth_stencil_rb_) AllocateRenderbuffer(depth_stencil_rb_, GL_DEPTH24_STENCIL8, width, height);
  }
  width_ = width;
  height_ = height;
  if (set_viewport) glViewport(0, 0, width, height);
  if (set_scissor) glScissor(0, 0, width, height);
}

void EglContext::Present() {
  // No copy: the drawn framebuffer becomes the presented one and the other one becomes the
  // module's framebuffer 0. Its contents are undefined until the module draws (a swap
  // destroys the back buffer's contents).
  std::swap(draw_fbo_, presented_fbo_);
  std::swap(color_rb_, presented_rb_);
  const GLsizei old_width = presented_width_;
  const GLsizei old_height = presented_height_;
  presented_width_ = width_;
  presented_height_ = height_;
  if (old_width != width_ || old_height != height_) {
    ScopedRenderbufferBinding keep_binding;
    AllocateRenderbuffer(color_rb_, GL_RGBA8, width_, height_);
  }
  if (module_framebuffer_ == 0) glBindFramebuffer(GL_FRAMEBUFFER, draw_fbo_);
  // Starts the rasterization of the presented picture without waiting for it: only a read
  // of the picture waits, and GL orders the next frame's drawing after it. The fence tells
  // the host when the picture is done, which is when the swap completes.
  if (present_fence_) glDeleteSync(present_fence_);
  present_fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

bool EglContext::PresentFinished(std::chrono::microseconds wait) {
  if (!present_fence_) return true;
  const GLuint64 timeout = static_cast<GLuint64>(std::max<int64_t>(0, wait.count())) * 1000u;
  const GLenum status = glClientWaitSync(present_fence_, 0, timeout);
  if (status == GL_TIMEOUT_EXPIRED) return false;
  glDeleteSync(present_fence_);  // signalled, or the wait failed: nothing to wait for either way
  present_fence_ = nullptr;
  return true;
}

Picture EglContext::ReadPresented() {
  Picture picture;
  if (presented_width_ <= 0 || presented_height_ <= 0) return picture;
  const size_t row = static_cast<size_t>(presented_width_) * 4;
  std::vector<uint8_t> bottom_up(row * static_cast<size_t>(presented_height_));
  {
    ScopedPackState pack;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presented_fbo_);
    glReadPixels(0, 0, presented_width_, presented_height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    glBindFramebuffer(GL_FRAMEBUFFER, MappedModuleFramebuffer());
  }
  picture.width = presented_width_;
  picture.height = presented_height_;
  picture.rgba.resize(bottom_up.size());
  // GL's row 0 is the bottom of the element.
  for (GLsizei y = 0; y < presented_height_; ++y) {
    std::memcpy(picture.rgba.data() + static_cast<size_t>(y) * row,
                bottom_up.data() + static_cast<size_t>(presented_height_ - 1 - y) * row, row);
  }
  return picture;
}

}  // namespace wfhost
