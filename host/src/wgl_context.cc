#include "wgl_context.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace wfhost {
namespace {

constexpr wchar_t kWindowClass[] = L"wfhost-gl-window";

// wglGetProcAddress answers these for names it does not serve itself (OpenGL 1.1's).
bool UsableProc(PROC proc) {
  const auto value = reinterpret_cast<intptr_t>(proc);
  return value != 0 && value != 1 && value != 2 && value != 3 && value != -1;
}

template <typename Pointer>
bool LoadOne(HMODULE opengl32, const char* name, Pointer* out) {
  PROC proc = wglGetProcAddress(name);
  if (!UsableProc(proc)) proc = GetProcAddress(opengl32, name);
  if (!proc) return false;
  // Through the generic function type: the cast itself tells the compiler nothing new.
  *out = reinterpret_cast<Pointer>(reinterpret_cast<void (*)()>(proc));
  return true;
}

std::string WindowsError(const char* what) {
  return std::string(what) + " failed with Windows error " + std::to_string(GetLastError());
}

// Host GL work must not disturb what the module set. These save and restore the few pieces of
// state that presenting and reading back touch.
class ScopedRenderbufferBinding {
 public:
  explicit ScopedRenderbufferBinding(const WglFunctions& gl) : gl_(gl) {
    gl_.GetIntegerv(GL_RENDERBUFFER_BINDING, &saved_);
  }
  ~ScopedRenderbufferBinding() { gl_.BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(saved_)); }

 private:
  const WglFunctions& gl_;
  GLint saved_ = 0;
};

class ScopedScissorOff {
 public:
  explicit ScopedScissorOff(const WglFunctions& gl) : gl_(gl), was_on_(gl.IsEnabled(GL_SCISSOR_TEST) == GL_TRUE) {
    if (was_on_) gl_.Disable(GL_SCISSOR_TEST);
  }
  ~ScopedScissorOff() {
    if (was_on_) gl_.Enable(GL_SCISSOR_TEST);
  }

 private:
  const WglFunctions& gl_;
  bool was_on_;
};

// Desktop GL has the pack state of ES 3.0; a module can set all of it through PixelStorei.
class ScopedPackState {
 public:
  explicit ScopedPackState(const WglFunctions& gl) : gl_(gl) {
    for (size_t i = 0; i < kCount; ++i) gl_.GetIntegerv(kNames[i], &saved_[i]);
    gl_.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer_);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl_.PixelStorei(GL_PACK_SKIP_ROWS, 0);
    gl_.PixelStorei(GL_PACK_SKIP_PIXELS, 0);
    gl_.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  ~ScopedPackState() {
    for (size_t i = 0; i < kCount; ++i) gl_.PixelStorei(kNames[i], saved_[i]);
    gl_.BindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_buffer_));
  }

 private:
  static constexpr size_t kCount = 4;
  static constexpr GLenum kNames[kCount] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                            GL_PACK_SKIP_PIXELS};
  const WglFunctions& gl_;
  GLint saved_[kCount] = {};
  GLint pack_buffer_ = 0;
};

// Whether the GL can serve ES 2.0: framebuffer objects and blits (3.0), GLSL ES 1.00 and the ES 2.0
// entry points (4.1, or GL_ARB_ES2_compatibility).
bool ServesEs2(const WglFunctions& gl, std::string* error) {
  GLint major = 0;
  GLint minor = 0;
  gl.GetIntegerv(GL_MAJOR_VERSION, &major);
  gl.GetIntegerv(GL_MINOR_VERSION, &minor);
  const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
  const bool es2_compatible =
      major > 4 || (major == 4 && minor >= 1) || (extensions && std::strstr(extensions, "GL_ARB_ES2_compatibility"));
  if (major >= 3 && es2_compatible) return true;
  *error = std::string("the GL (") + (version ? version : "no version") +
           ") has neither OpenGL 4.1 nor OpenGL 3 with GL_ARB_ES2_compatibility";
  return false;
}

// Skips white space and comments; answers where the first token starts.
size_t FirstToken(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' || text[i] == '\f' ||
        text[i] == '\v') {
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) return text.size();
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) return text.size();
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

}  // namespace

bool WglFunctions::Load(std::string* error) {
  HMODULE opengl32 = GetModuleHandleW(L"opengl32.dll");
#define WF_WGL_LOAD(name)                              \
  if (!LoadOne(opengl32, "gl" #name, &name)) {         \
    *error = "the GL has no gl" #name;                 \
    return false;                                      \
  }
  WF_GL_ALL_MEMBERS(WF_WGL_LOAD)
  WF_WGL_LOAD(BlitFramebuffer)
#undef WF_WGL_LOAD
  return true;
}

WglWindow::~WglWindow() {
  if (!window_) return;
  ReleaseCurrent();
  ReleaseDC(window_, dc_);
  DestroyWindow(window_);
}

bool WglWindow::Initialize(std::string* error) {
  if (window_) return true;
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_OWNDC;  // one DC for the window's life: its pixel format stays
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = module;
  window_class.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    *error = WindowsError("RegisterClassExW");
    return false;
  }
  // Never shown: the contexts draw into framebuffer objects only.
  HWND window = CreateWindowExW(0, kWindowClass, L"wfhost", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, module, nullptr);
  if (!window) {
    *error = WindowsError("CreateWindowExW");
    return false;
  }
  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof(format);
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 24;  // no alpha, depth or stencil: the window's buffer is not used
  format.iLayerType = PFD_MAIN_PLANE;
  const int chosen = dc ? ChoosePixelFormat(dc, &format) : 0;
  if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) {
    *error = WindowsError(chosen == 0 ? "ChoosePixelFormat" : "SetPixelFormat");
    if (dc) ReleaseDC(window, dc);
    DestroyWindow(window);
    return false;
  }
  window_ = window;
  dc_ = dc;
  return true;
}

bool WglWindow::MakeCurrent(HGLRC context) {
  if (context == current_) return true;
  if (!wglMakeCurrent(dc_, context)) return false;
  current_ = context;
  return true;
}

void WglWindow::ReleaseCurrent() {
  if (!current_) return;
  wglMakeCurrent(nullptr, nullptr);
  current_ = nullptr;
}

bool WglWindow::LoadFunctions(std::string* error) {
  if (loaded_) return true;
  if (!gl_.Load(error)) return false;
  loaded_ = true;
  return true;
}

WglContext::WglContext(WglWindow* window, HGLRC context, std::shared_ptr<ModuleShaderTexts> shader_texts)
    : window_(window), context_(context), shader_texts_(std::move(shader_texts)) {}

std::unique_ptr<WglContext> WglContext::Create(WglWindow* window, const WglContext* share, bool depth_stencil,
                                               std::string* error) {
  HGLRC context = wglCreateContext(window->dc());
  if (!context) {
    *error = WindowsError("wglCreateContext");
    return nullptr;
  }
  // Before the new context has objects of its own, as WGL asks.
  if (share && !wglShareLists(share->context_, context)) {
    *error = WindowsError("wglShareLists");
    wglDeleteContext(context);
    return nullptr;
  }
  std::unique_ptr<WglContext> gl(new WglContext(
      window, context, share ? share->shader_texts_ : std::make_shared<ModuleShaderTexts>()));
  if (!gl->MakeCurrent()) {
    *error = WindowsError("wglMakeCurrent");
    return nullptr;
  }
  if (!window->LoadFunctions(error) || !ServesEs2(gl->gl(), error)) return nullptr;
  const WglFunctions& f = gl->gl();

  f.GenFramebuffers(1, &gl->draw_fbo_);
  f.GenFramebuffers(1, &gl->presented_fbo_);
  f.GenRenderbuffers(1, &gl->color_rb_);
  f.GenRenderbuffers(1, &gl->presented_rb_);
  if (depth_stencil) f.GenRenderbuffers(1, &gl->depth_stencil_rb_);

  // Attachments are made once; Resize only changes the storage behind them.
  f.BindRenderbuffer(GL_RENDERBUFFER, gl->color_rb_);
  f.BindRenderbuffer(GL_RENDERBUFFER, gl->presented_rb_);
  if (depth_stencil) f.BindRenderbuffer(GL_RENDERBUFFER, gl->depth_stencil_rb_);
  f.BindRenderbuffer(GL_RENDERBUFFER, 0);
  // The two framebuffers trade places at every swap, so each has its own colour and both
  // share the one depth/stencil buffer (its contents after a swap are undefined either way).
  const GLuint framebuffers[] = {gl->presented_fbo_, gl->draw_fbo_};
  const GLuint colours[] = {gl->presented_rb_, gl->color_rb_};
  for (int i = 0; i < 2; ++i) {
    f.BindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
    f.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colours[i]);
    if (depth_stencil) {
      f.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, gl->depth_stencil_rb_);
    }
  }
  // ES 2.0 points: the vertex shader's gl_PointSize counts and gl_PointCoord is set, always.
  f.Enable(WF_GL_VERTEX_PROGRAM_POINT_SIZE);
  f.Enable(WF_GL_POINT_SPRITE);
  return gl;
}

WglContext::~WglContext() {
  // No framebuffer object yet: creation failed before GL was usable.
  if (draw_fbo_ != 0 && MakeCurrent()) {
    const GLuint framebuffers[] = {draw_fbo_, presented_fbo_};
    gl().DeleteFramebuffers(2, framebuffers);
    const GLuint renderbuffers[] = {color_rb_, presented_rb_, depth_stencil_rb_};
    gl().DeleteRenderbuffers(depth_stencil_rb_ ? 3 : 2, renderbuffers);
  }
  window_->ReleaseCurrent();
  wglDeleteContext(context_);
}

void WglContext::BindModuleFramebuffer(GLenum target, GLuint framebuffer) {
  gl().BindFramebuffer(target, framebuffer == 0 ? draw_fbo_ : framebuffer);
  // ES 2 has only GL_FRAMEBUFFER. No glGetError here: it would take the module's errors.
  if (target == GL_FRAMEBUFFER) module_framebuffer_ = framebuffer;
}

void WglContext::AfterFramebuffersDeleted(GLsizei n, const GLuint* framebuffers) {
  for (GLsizei i = 0; framebuffers && i < n; ++i) {
    if (framebuffers[i] != 0 && framebuffers[i] == module_framebuffer_) module_framebuffer_ = 0;
  }
  GLint bound = 0;
  gl().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  if (bound == 0) gl().BindFramebuffer(GL_FRAMEBUFFER, MappedModuleFramebuffer());
}

void WglContext::AllocateRenderbuffer(GLuint renderbuffer, GLenum format, GLsizei width, GLsizei height) {
  gl().BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  gl().RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

void WglContext::Resize(int32_t width, int32_t height, bool set_viewport, bool set_scissor) {
  {
    ScopedRenderbufferBinding keep_binding(gl());
    AllocateRenderbuffer(color_rb_, GL_RGBA8, width, height);
    if (depth_stencil_rb_) AllocateRenderbuffer(depth_stencil_rb_, GL_DEPTH24_STENCIL8, width, height);
  }
  width_ = width;
  height_ = height;
  if (set_viewport) gl().Viewport(0, 0, width, height);
  if (set_scissor) gl().Scissor(0, 0, width, height);
}

void WglContext::Present() {
  // As on EGL, no copy: the drawn framebuffer becomes the presented one and the other one
  // becomes the module's framebuffer 0, its contents undefined until the module draws.
  std::swap(draw_fbo_, presented_fbo_);
  std::swap(color_rb_, presented_rb_);
  const GLsizei old_width = presented_width_;
  const GLsizei old_height = presented_height_;
  presented_width_ = width_;
  presented_height_ = height_;
  if (old_width != width_ || old_height != height_) {
    ScopedRenderbufferBinding keep_binding(gl());
    AllocateRenderbuffer(color_rb_, GL_RGBA8, width_, height_);
  }
  if (module_framebuffer_ == 0) gl().BindFramebuffer(GL_FRAMEBUFFER, draw_fbo_);
  gl().Flush();  // starts the picture's drawing; only a read of it waits
}

Picture WglContext::ReadPresented() {
  Picture picture;
  if (presented_width_ <= 0 || presented_height_ <= 0) return picture;
  const size_t row = static_cast<size_t>(presented_width_) * 4;
  std::vector<uint8_t> bottom_up(row * static_cast<size_t>(presented_height_));
  {
    ScopedPackState pack(gl());
    gl().BindFramebuffer(GL_READ_FRAMEBUFFER, presented_fbo_);
    gl().ReadPixels(0, 0, presented_width_, presented_height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    gl().BindFramebuffer(GL_FRAMEBUFFER, MappedModuleFramebuffer());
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

std::string GlslEsShaderText(const std::string& module_text) {
  // A "#version 100" of the module's own stays as it is; any other version is left for the
  // compiler to refuse, as an ES 2.0 one does, behind the prefix.
  size_t i = FirstToken(module_text);
  if (i < module_text.size() && module_text[i] == '#') {
    i = module_text.find_first_not_of(" \t", i + 1);
    if (i != std::string::npos && module_text.compare(i, 7, "version") == 0) {
      i = module_text.find_first_not_of(" \t", i + 7);
      if (i != std::string::npos && module_text.compare(i, 3, "100") == 0 &&
          (i + 3 == module_text.size() || !std::isdigit(static_cast<unsigned char>(module_text[i + 3])))) {
        return module_text;
      }
    }
  }
  // GLSL ES 1.00's "#line n" numbers the line after it n.
  return "#version 100\n#line 1\n" + module_text;
}

// Tried on a window of its own; the thread's current context stays current.
bool WglContextsWork(std::string* why) {
  HGLRC kept_context = wglGetCurrentContext();
  HDC kept_dc = wglGetCurrentDC();
  bool works = false;
  {
    WglWindow window;
    works = window.Initialize(why) && WglContext::Create(&window, nullptr, false, why) != nullptr;
  }
  if (kept_context) wglMakeCurrent(kept_dc, kept_context);
  return works;
}

}  // namespace wfhost
