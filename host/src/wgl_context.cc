#include "wgl_context.h"

#include <cctype>
#include <cstring>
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

// Whether the GL can serve ES 2.0: framebuffer objects (3.0), fences (3.2, or GL_ARB_sync: loaded
// with the entry points), GLSL ES 1.00 and the ES 2.0 entry points (4.1, or
// GL_ARB_ES2_compatibility).
bool ServesEs2(const WglFunctions& gl, std::string* error) {
  GLint major = 0;
  GLint minor = 0;
  gl.GetIntegerv(GL_MAJOR_VERSION, &major);
  gl.GetIntegerv(GL_MINOR_VERSION, &minor);
  const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
  const bool es2_compatible = major > 4 || (major == 4 && minor >= 1) ||
                              (extensions && std::strstr(extensions, "GL_ARB_ES2_compatibility"));
  if (major >= 3 && es2_compatible) return true;
  *error = std::string("the GL (") + (version ? version : "no version") +
           ") has neither OpenGL 4.1 nor OpenGL 3 with GL_ARB_ES2_compatibility";
  return false;
}

// Skips white space and comments; answers where the first token starts.
size_t FirstToken(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
        text[i] == '\f' || text[i] == '\v') {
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
#define WF_WGL_LOAD(name)                      \
  if (!LoadOne(opengl32, "gl" #name, &name)) { \
    *error = "the GL has no gl" #name;         \
    return false;                              \
  }
  WF_GL_ALL_MEMBERS(WF_WGL_LOAD)
  WF_WGL_LOAD(FenceSync)
  WF_WGL_LOAD(ClientWaitSync)
  WF_WGL_LOAD(DeleteSync)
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
  HWND window = CreateWindowExW(0, kWindowClass, L"wfhost", WS_POPUP, 0, 0, 16, 16, nullptr,
                                nullptr, module, nullptr);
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

WglContext::WglContext(WglWindow* window, HGLRC context,
                       std::shared_ptr<ModuleShaderTexts> shader_texts)
    : DefaultFramebuffer(&window->gl()),
      window_(window),
      context_(context),
      shader_texts_(std::move(shader_texts)) {}

std::unique_ptr<WglContext> WglContext::Create(WglWindow* window, const WglContext* share,
                                               bool depth_stencil, std::string* error) {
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

  gl->MakeFramebuffers(depth_stencil);
  // ES 2.0 points: the vertex shader's gl_PointSize counts and gl_PointCoord is set, always.
  f.Enable(WF_GL_VERTEX_PROGRAM_POINT_SIZE);
  f.Enable(WF_GL_POINT_SPRITE);
  return gl;
}

WglContext::~WglContext() {
  if (MakeCurrent()) FreeFramebuffers();
  window_->ReleaseCurrent();
  wglDeleteContext(context_);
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
          (i + 3 == module_text.size() ||
           !std::isdigit(static_cast<unsigned char>(module_text[i + 3])))) {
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
