// The bare arm's GL calls without the host: an OpenGL ES context of its own on Mesa's
// surfaceless EGL, drawing into a framebuffer object, in this process (so with the same
// LP_NUM_THREADS as every other arm). Per frame: three plane uploads per stream (row by row
// when padded), a clear, one draw per stream, the present, until GL has finished.
// The present, by the last argument:
//   0  none: the picture stays in the drawn buffer;
//   1  copy: a blit of the whole buffer into a second one;
//   2  swap: the drawn and the presented buffers trade places and GL is flushed, as the host
//      presents.
// Kept apart from the module's GL (C++-linkage functions of ppapi/gles2): this file sees only
// the system's GL headers.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/color_matrix.h"
#include "render/shader_sources.h"

namespace wf_bench {
namespace {

// The surfaceless display and one context, current on the calling thread while it lives.
class RawContext {
 public:
  RawContext() {
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_platform_display) {
      error_ = "no eglGetPlatformDisplayEXT";
      return;
    }
    display_ = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr) ||
        !eglBindAPI(EGL_OPENGL_ES_API)) {
      error_ = "no surfaceless EGL display";
      return;
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      error_ = "no EGL context";
    }
  }
  ~RawContext() {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    // The display stays initialized: the host's contexts in this process share it.
  }
  const std::string& error() const { return error_; }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  std::string error_;
};

GLuint Compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

void Upload(int width, int height, int stride, const unsigned char* data) {
  if (stride == width) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
    return;
  }
  for (int row = 0; row < height; ++row) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, width, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                    data + static_cast<size_t>(row) * stride);
  }
}

void BM_RawEgl(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool padded = state.range(2) != 0;
  const int streams = static_cast<int>(state.range(3));
  const int present = static_cast<int>(state.range(4));
  RawContext raw;
  if (!raw.error().empty()) {
    state.SkipWithError(raw.error().c_str());
    return;
  }
  const int viewHeight = 2 * height;
  GLuint framebuffers[2] = {};
  GLuint colours[2] = {};
  glGenFramebuffers(2, framebuffers);
  glGenRenderbuffers(2, colours);
  for (int i = 0; i < 2; ++i) {
    glBindRenderbuffer(GL_RENDERBUFFER, colours[i]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, viewHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colours[i]);
  }
  GLuint drawn = framebuffers[0];
  GLuint shown = framebuffers[1];
  glBindFramebuffer(GL_FRAMEBUFFER, drawn);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glViewport(0, 0, width, viewHeight);
  glClearColor(0, 0, 0, 1);
  const GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, corvale::kVertexShaderSource));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, corvale::kFragmentShaderSource));
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    state.SkipWithError("the program does not link");
    return;
  }
  glUseProgram(program);
  glUniformMatrix3fv(glGetUniformLocation(program, "color_matrix"), 1, GL_FALSE,
                     corvale::kBt601LimitedRangeMatrix);
  const GLint position = glGetAttribLocation(program, "a_position");
  const GLint texCoord = glGetAttribLocation(program, "a_texCoord");
  glEnableVertexAttribArray(static_cast<GLuint>(position));
  glEnableVertexAttribArray(static_cast<GLuint>(texCoord));
  const GLint samplers[3] = {glGetUniformLocation(program, "y_texture"),
                             glGetUniformLocation(program, "u_texture"),
                             glGetUniformLocation(program, "v_texture")};
  const GLfloat quads[2][8] = {{-1, 0, 1, 0, -1, -1, 1, -1}, {-1, 1, 1, 1, -1, 0, 1, 0}};
  const GLfloat texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  const GLubyte indices[4] = {1, 0, 3, 2};
  glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  GLuint textures[2][3] = {};
  for (int s = 0; s < streams; ++s) {
    glGenTextures(3, textures[s]);
    for (int p = 0; p < 3; ++p) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(3 * s + p));
      glBindTexture(GL_TEXTURE_2D, textures[s][p]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      const int w = p == 0 ? width : width / 2;
      const int h = p == 0 ? height : height / 2;
      glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                   nullptr);
    }
  }
  // The frame's planes, as BenchFrame fills them.
  const int strides[3] = {width + (padded ? 64 : 0), width / 2 + (padded ? 32 : 0),
                          width / 2 + (padded ? 32 : 0)};
  std::vector<unsigned char> planes[3];
  for (int p = 0; p < 3; ++p) {
    planes[p].resize(static_cast<size_t>(strides[p]) * (p == 0 ? height : height / 2));
    for (size_t i = 0; i < planes[p].size(); ++i) {
      planes[p][i] = static_cast<unsigned char>(p == 0 ? 100 + (i * 7) % 120 : 96 + (i % 64));
    }
  }
  for (auto _ : state) {
    for (int s = 0; s < streams; ++s) {
      for (int p = 0; p < 3; ++p) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(3 * s + p));
        Upload(p == 0 ? width : width / 2, p == 0 ? height : height / 2, strides[p],
               planes[p].data());
      }
    }
    glClear(GL_COLOR_BUFFER_BIT);
    for (int s = 0; s < streams; ++s) {
      for (int p = 0; p < 3; ++p) glUniform1i(samplers[p], 3 * s + p);
      glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, quads[s]);
      glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
    }
    if (present == 1) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, drawn);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shown);
      glBlitFramebuffer(0, 0, width, viewHeight, 0, 0, width, viewHeight, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, drawn);
    } else if (present == 2) {
      std::swap(drawn, shown);
      glBindFramebuffer(GL_FRAMEBUFFER, drawn);
      glFlush();
    }
    glFinish();
  }
  // The presented picture must show the frame in the lower half.
  glBindFramebuffer(GL_FRAMEBUFFER, present == 0 ? drawn : shown);
  unsigned char pixel[4] = {};
  glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  state.counters["picture_ok"] = pixel[0] + pixel[1] + pixel[2] > 30;
  for (int s = 0; s < streams; ++s) glDeleteTextures(3, textures[s]);
  glDeleteProgram(program);
  glDeleteFramebuffers(2, framebuffers);
  glDeleteRenderbuffers(2, colours);
}

void RawGrid(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "padded", "streams", "present"});
  const int sizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
  for (const auto& size : sizes) {
    for (int padded = 0; padded <= 1; ++padded) {
      for (int streams = 1; streams <= 2; ++streams) {
        for (int present = 0; present <= 2; ++present)
          b->Args({size[0], size[1], padded, streams, present});
      }
    }
  }
  b->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_RawEgl)->Apply(RawGrid);

}  // namespace
}  // namespace wf_bench
