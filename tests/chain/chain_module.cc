// The GL chain module: the smallest module that draws through the whole stack. On its first view
// change it makes a 3D context of the element's size, binds it, clears to dark blue, draws one
// orange triangle with a tiny shader through the GLES2 glue and swaps. It writes a console line
// when the swap completes ("swap completed: <result>") and an error line for any GL failure.
//
// Threads: everything runs on the host's main plugin thread.
#include <memory>
#include <string>

#include "ppapi/c/pp_graphics_3d.h"
#include "ppapi/cpp/completion_callback_factory.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/module_embedder.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/view.h"
#include "ppapi/gles2/gl2ext_ppapi.h"
#include "ppapi/gles2/gles2.h"

namespace {

constexpr char kVertexShader[] =
    "attribute vec2 position;\n"
    "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
constexpr char kFragmentShader[] =
    "precision mediump float;\n"
    "uniform vec4 colour;\n"
    "void main() { gl_FragColor = colour; }\n";

// Clip-space corners of the triangle; the test knows them too.
constexpr GLfloat kTriangle[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};

class ChainInstance : public pp::Instance {
 public:
  explicit ChainInstance(PP_Instance instance) : pp::Instance(instance), callbacks_(this) {}

  ~ChainInstance() override {
    if (program_ != 0) {
      glSetCurrentContextPPAPI(context_.pp_resource());
      glDeleteProgram(program_);
      glDeleteBuffers(1, &buffer_);
    }
    glSetCurrentContextPPAPI(0);
  }

  void DidChangeView(const pp::View& view) override {
    if (!context_.is_null()) return;  // only the first view change draws
    const int32_t width = view.GetRect().width();
    const int32_t height = view.GetRect().height();
    const int32_t attributes[] = {
        PP_GRAPHICS3DATTRIB_ALPHA_SIZE, 8,      PP_GRAPHICS3DATTRIB_WIDTH, width,
        PP_GRAPHICS3DATTRIB_HEIGHT,     height, PP_GRAPHICS3DATTRIB_NONE};
    context_ = pp::Graphics3D(pp::InstanceHandle(this), attributes);
    if (context_.is_null()) return Fail("no 3D context");
    if (!BindGraphics(context_)) return Fail("BindGraphics failed");
    glSetCurrentContextPPAPI(context_.pp_resource());
    if (!BuildProgram()) return;

    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program_);
    glUniform4f(glGetUniformLocation(program_, "colour"), 1.0f, 0.5f, 0.0f, 1.0f);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
    const GLint position = glGetAttribLocation(program_, "position");
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
      return Fail("GL error " + std::to_string(error) + " while drawing");
    }
    const int32_t result = context_.SwapBuffers(callbacks_.NewCallback(&ChainInstance::SwapDone));
    if (result != PP_OK_COMPLETIONPENDING) Fail("SwapBuffers answered " + std::to_string(result));
  }

 private:
  void SwapDone(int32_t result) {
    LogToConsole(PP_LOGLEVEL_LOG, pp::Var("swap completed: " + std::to_string(result)));
  }

  void Fail(const std::string& text) { LogToConsole(PP_LOGLEVEL_ERROR, pp::Var(text)); }

  GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
      char log[512] = {};
      glGetShaderInfoLog(shader, sizeof log, nullptr, log);
      Fail(std::string("shader did not compile: ") + log);
      glDeleteShader(shader);
      return 0;
    }
    return shader;
  }

  bool BuildProgram() {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    glDeleteShader(vertex);  // the program keeps them while attached
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      Fail("program did not link");
      return false;
    }
    return true;
  }

  pp::Graphics3D context_;
  GLuint program_ = 0;
  GLuint buffer_ = 0;
  pp::CompletionCallbackFactory<ChainInstance> callbacks_;
};

class ChainModule : public pp::Module {
 public:
  bool Init() override { return glInitializePPAPI(get_browser_interface()) == GL_TRUE; }
  pp::Instance* CreateInstance(PP_Instance instance) override {
    return new ChainInstance(instance);
  }
};

}  // namespace

namespace pp {

Module* CreateModule() { return new ChainModule(); }

}  // namespace pp
