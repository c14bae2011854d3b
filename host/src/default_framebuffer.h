// The module's framebuffer 0 where the host's GL context has none to show (a surfaceless EGL
// context; a WGL context on a hidden window that is never drawn), as the base of the backend's
// context class, which adds the context itself (MakeCurrent): two framebuffer objects, each
// with its own RGBA8 colour and both with the one depth/stencil buffer when asked for. The
// module draws into one; at a swap the two trade places, so the drawn one holds the presented
// picture without a copy, and a fence says when the GL has finished it.
//
// Gl is the backend's GL: an object whose members, named as GL's functions without "gl", act on
// the current context (EsFunctions for EGL, WglFunctions for WGL). Include the backend's GL
// header first.
//
// Threads: main thread only, with the owning context current for every operation.
#ifndef WFHOST_SRC_DEFAULT_FRAMEBUFFER_H_
#define WFHOST_SRC_DEFAULT_FRAMEBUFFER_H_

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "gl_backend.h"
#include "wfhost/picture.h"

namespace wfhost {

template <typename Gl>
class DefaultFramebuffer : public GlBackendContext {
 public:
  DefaultFramebuffer(const DefaultFramebuffer&) = delete;
  DefaultFramebuffer& operator=(const DefaultFramebuffer&) = delete;

  const Gl& gl() const { return *gl_; }

  // The module's glBindFramebuffer: 0 means the drawn framebuffer.
  void BindModuleFramebuffer(GLenum target, GLuint framebuffer);
  // What the module should see for a framebuffer name the GL reports.
  GLuint ModuleVisibleFramebuffer(GLuint actual) const { return actual == draw_fbo_ ? 0 : actual; }
  // After the module deleted framebuffers: falls back to the drawn one if GL unbound them.
  void AfterFramebuffersDeleted(GLsizei n, const GLuint* framebuffers);

  // (Re)allocates the drawn buffer; its contents are undefined afterwards. On a context's first
  // size the caller asks for the viewport and scissor box too.
  void Resize(int32_t width, int32_t height, bool set_viewport, bool set_scissor) override;
  // The drawn buffer becomes the presented one, without a copy or a wait for the GL; the
  // module's framebuffer 0 moves to the other buffer. Module-visible GL state is left as it was.
  void Present() override;
  // Polls (or waits up to `wait` for) the fence of the last present.
  bool PresentFinished(std::chrono::microseconds wait) override;
  // The presented picture, top row first. Module-visible GL state is left as it was.
  Picture ReadPresented() override;

 protected:
  explicit DefaultFramebuffer(const Gl* gl) : gl_(gl) {}
  // Makes the GL objects and binds the drawn framebuffer as the module's framebuffer 0.
  void MakeFramebuffers(bool depth_stencil);
  // Frees the GL objects, if made (the context is current and about to go).
  void FreeFramebuffers();

 private:
  GLuint MappedModuleFramebuffer() const {
    return module_framebuffer_ == 0 ? draw_fbo_ : module_framebuffer_;
  }
  void AllocateRenderbuffer(GLuint renderbuffer, GLenum format, GLsizei width, GLsizei height);

  const Gl* gl_;                 // not owned; outlives this
  bool made_ = false;            // MakeFramebuffers ran
  GLuint draw_fbo_ = 0;          // the module's framebuffer 0
  GLuint color_rb_ = 0;          // RGBA8 colour of draw_fbo_
  GLuint depth_stencil_rb_ = 0;  // depth/stencil of both framebuffers, when asked for
  GLuint presented_fbo_ = 0;     // holds the picture of the last swap
  GLuint presented_rb_ = 0;      // RGBA8 colour of presented_fbo_
  GLsizei width_ = 0;            // of color_rb_ and depth_stencil_rb_
  GLsizei height_ = 0;
  GLsizei presented_width_ = 0;
  GLsizei presented_height_ = 0;
  GLuint module_framebuffer_ = 0;   // what the module last bound (0 = own)
  GLsync present_fence_ = nullptr;  // signalled when the GL has finished the last present
};

template <typename Gl>
void DefaultFramebuffer<Gl>::MakeFramebuffers(bool depth_stencil) {
  made_ = true;
  gl_->GenFramebuffers(1, &draw_fbo_);
  gl_->GenFramebuffers(1, &presented_fbo_);
  gl_->GenRenderbuffers(1, &color_rb_);
  gl_->GenRenderbuffers(1, &presented_rb_);
  if (depth_stencil) gl_->GenRenderbuffers(1, &depth_stencil_rb_);

  // Attachments are made once; Resize only changes the storage behind them.
  gl_->BindRenderbuffer(GL_RENDERBUFFER, color_rb_);
  gl_->BindRenderbuffer(GL_RENDERBUFFER, presented_rb_);
  if (depth_stencil) gl_->BindRenderbuffer(GL_RENDERBUFFER, depth_stencil_rb_);
  gl_->BindRenderbuffer(GL_RENDERBUFFER, 0);
  // The two framebuffers trade places at every swap, so each has its own colour and both
  // share the one depth/stencil buffer (its contents after a swap are undefined either way).
  const GLuint framebuffers[] = {presented_fbo_, draw_fbo_};
  const GLuint colours[] = {presented_rb_, color_rb_};
  for (int i = 0; i < 2; ++i) {
    gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
    gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colours[i]);
    if (depth_stencil) {
      gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   depth_stencil_rb_);
    }
  }
}

template <typename Gl>
void DefaultFramebuffer<Gl>::FreeFramebuffers() {
  if (!made_) return;
  made_ = false;
  if (present_fence_) gl_->DeleteSync(present_fence_);
  present_fence_ = nullptr;
  const GLuint framebuffers[] = {draw_fbo_, presented_fbo_};
  gl_->DeleteFramebuffers(2, framebuffers);
  const GLuint renderbuffers[] = {color_rb_, presented_rb_, depth_stencil_rb_};
  gl_->DeleteRenderbuffers(depth_stencil_rb_ ? 3 : 2, renderbuffers);
}

template <typename Gl>
void DefaultFramebuffer<Gl>::BindModuleFramebuffer(GLenum target, GLuint framebuffer) {
  gl_->BindFramebuffer(target, framebuffer == 0 ? draw_fbo_ : framebuffer);
  // ES 2 has only GL_FRAMEBUFFER. No glGetError here: it would take the module's errors.
  if (target == GL_FRAMEBUFFER) module_framebuffer_ = framebuffer;
}

template <typename Gl>
void DefaultFramebuffer<Gl>::AfterFramebuffersDeleted(GLsizei n, const GLuint* framebuffers) {
  for (GLsizei i = 0; framebuffers && i < n; ++i) {
    if (framebuffers[i] != 0 && framebuffers[i] == module_framebuffer_) module_framebuffer_ = 0;
  }
  GLint bound = 0;
  gl_->GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  if (bound == 0) gl_->BindFramebuffer(GL_FRAMEBUFFER, MappedModuleFramebuffer());
}

template <typename Gl>
void DefaultFramebuffer<Gl>::AllocateRenderbuffer(GLuint renderbuffer, GLenum format, GLsizei width,
                                                  GLsizei height) {
  // Host GL work must not disturb what the module set: the renderbuffer binding is put back.
  GLint bound = 0;
  gl_->GetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
  gl_->BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  gl_->RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  gl_->BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
}

template <typename Gl>
void DefaultFramebuffer<Gl>::Resize(int32_t width, int32_t height, bool set_viewport,
                                    bool set_scissor) {
  AllocateRenderbuffer(color_rb_, GL_RGBA8, width, height);
  if (depth_stencil_rb_)
    AllocateRenderbuffer(depth_stencil_rb_, GL_DEPTH24_STENCIL8, width, height);
  width_ = width;
  height_ = height;
  if (set_viewport) gl_->Viewport(0, 0, width, height);
  if (set_scissor) gl_->Scissor(0, 0, width, height);
}

template <typename Gl>
void DefaultFramebuffer<Gl>::Present() {
  // No copy: the drawn framebuffer becomes the presented one and the other one becomes the
  // module's framebuffer 0. Its contents are undefined until the module draws (a swap
  // destroys the back buffer's contents).
  std::swap(draw_fbo_, presented_fbo_);
  std::swap(color_rb_, presented_rb_);
  const GLsizei old_width = presented_width_;
  const GLsizei old_height = presented_height_;
  presented_width_ = width_;
  presented_height_ = height_;
  if (old_width != width_ || old_height != height_)
    AllocateRenderbuffer(color_rb_, GL_RGBA8, width_, height_);
  if (module_framebuffer_ == 0) gl_->BindFramebuffer(GL_FRAMEBUFFER, draw_fbo_);
  // Starts the rasterization of the presented picture without waiting for it: only a read
  // of the picture waits, and GL orders the next frame's drawing after it. The fence tells
  // the host when the picture is done, which is when the swap completes.
  if (present_fence_) gl_->DeleteSync(present_fence_);
  present_fence_ = gl_->FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  gl_->Flush();
}

template <typename Gl>
bool DefaultFramebuffer<Gl>::PresentFinished(std::chrono::microseconds wait) {
  if (!present_fence_) return true;
  const GLuint64 timeout = static_cast<GLuint64>(std::max<int64_t>(0, wait.count())) * 1000u;
  const GLenum status = gl_->ClientWaitSync(present_fence_, 0, timeout);
  if (status == GL_TIMEOUT_EXPIRED) return false;
  gl_->DeleteSync(present_fence_);  // signalled, or the wait failed: nothing to wait for either way
  present_fence_ = nullptr;
  return true;
}

template <typename Gl>
Picture DefaultFramebuffer<Gl>::ReadPresented() {
  Picture picture;
  if (presented_width_ <= 0 || presented_height_ <= 0) return picture;
  const size_t row = static_cast<size_t>(presented_width_) * 4;
  std::vector<uint8_t> bottom_up(row * static_cast<size_t>(presented_height_));
  // The pack state as GL starts with it, and the module's put back afterwards.
  constexpr GLenum kPackNames[] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                   GL_PACK_SKIP_PIXELS};
  constexpr GLint kPackDefaults[] = {4, 0, 0, 0};
  GLint saved[4] = {};
  GLint pack_buffer = 0;
  for (int i = 0; i < 4; ++i) {
    gl_->GetIntegerv(kPackNames[i], &saved[i]);
    gl_->PixelStorei(kPackNames[i], kPackDefaults[i]);
  }
  gl_->GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
  gl_->BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, presented_fbo_);
  gl_->ReadPixels(0, 0, presented_width_, presented_height_, GL_RGBA, GL_UNSIGNED_BYTE,
                  bottom_up.data());
  gl_->BindFramebuffer(GL_FRAMEBUFFER, MappedModuleFramebuffer());
  for (int i = 0; i < 4; ++i) gl_->PixelStorei(kPackNames[i], saved[i]);
  gl_->BindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_buffer));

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

#endif  // WFHOST_SRC_DEFAULT_FRAMEBUFFER_H_
