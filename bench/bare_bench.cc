// The same GL work without the renderer, through the same host: per stream three plane
// uploads (row by row when padded, as ES 2.0 requires) and one draw, then the swap. The
// program, uniforms and attributes are set once.
#include <benchmark/benchmark.h>

#include "bench_args.h"
#include "bench_frame.h"
#include "bench_host.h"
#include "render/color_matrix.h"
#include "render/shader_sources.h"
#include "ppapi/c/pp_graphics_3d.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/gles2/gl2ext_ppapi.h"
#include "ppapi/gles2/gles2.h"

namespace wf_bench {
namespace {

GLuint Compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

// Fills the texture bound to the active unit, whose storage must already exist. A tight plane goes
// up in one call; a padded one costs a call per row, so at 640 x 480 a padded frame takes 480 +
// 240 + 240 = 960 calls instead of 3.
void Upload(int width, int height, int stride, const unsigned char* data) {
  if (stride == width) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
    return;
  }
  for (int row = 0; row < height; ++row) {
    // Stepping by the stride skips the padding: with width 640 and stride 704, row 2 starts at
    // byte 1408.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, width, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                    data + static_cast<size_t>(row) * stride);
  }
}

// Ignores the swap's result code, so the flag means the swap ended, not that it succeeded.
void SwapDone(void* flag, int32_t) { *static_cast<bool*>(flag) = true; }

void BM_Bare(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool padded = state.range(2) != 0;
  const int streams = static_cast<int>(state.range(3));
  // Declared before the context and the frame, so it is destroyed after them and the module
  // outlives the context's resource.
  BenchHost bench;
  // Needs the host built above: loading its module is what gives pp::Module::Get() an object to
  // return.
  if (!glInitializePPAPI(pp::Module::Get()->get_browser_interface())) {
    state.SkipWithError("no GLES2 interface");
    return;
  }
  const int32_t attributes[] = {
      PP_GRAPHICS3DATTRIB_ALPHA_SIZE, 0, PP_GRAPHICS3DATTRIB_BLUE_SIZE,      8,
      PP_GRAPHICS3DATTRIB_GREEN_SIZE, 8, PP_GRAPHICS3DATTRIB_RED_SIZE,       8,
      PP_GRAPHICS3DATTRIB_DEPTH_SIZE, 0, PP_GRAPHICS3DATTRIB_STENCIL_SIZE,   0,
      PP_GRAPHICS3DATTRIB_SAMPLES,    0, PP_GRAPHICS3DATTRIB_SAMPLE_BUFFERS, 0,
      PP_GRAPHICS3DATTRIB_NONE};  // as the renderer asks
  pp::Graphics3D context(bench.instanceObject(), attributes);
  // The buffer is two frames tall even with one stream, so the cleared area stays the same for
  // both stream counts.
  if (!bench.instanceObject()->BindGraphics(context) ||
      context.ResizeBuffers(width, 2 * height) != PP_OK) {
    state.SkipWithError("no context");
    return;
  }
  glSetCurrentContextPPAPI(context.pp_resource());
  // The default alignment of 4 would round each row's start up and skew any plane whose width is
  // not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glViewport(0, 0, width, 2 * height);
  glClearColor(0, 0, 0, 1);
  const GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, corvale::kVertexShaderSource));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, corvale::kFragmentShaderSource));
  glLinkProgram(program);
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
  // Stream 0 takes the lower half of clip space (y from -1 to 0), stream 1 the upper. Corners run
  // top left, top right, bottom left, bottom right, matching texCoords, which put the plane's
  // first row at the top.
  const GLfloat quads[2][8] = {{-1, 0, 1, 0, -1, -1, 1, -1}, {-1, 1, 1, 1, -1, 0, 1, 0}};
  const GLfloat texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  const GLubyte indices[4] = {1, 0, 3, 2};
  // No buffer object is bound, so GL keeps this pointer and reads the array at each draw; it must
  // live as long as the loop. Both quads share it, while the position pointer changes per stream.
  glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  GLuint textures[2][3] = {};
  for (int s = 0; s < streams; ++s) {
    glGenTextures(3, textures[s]);
    for (int p = 0; p < 3; ++p) {
      // Every plane keeps its own unit, 3 * s + p, so stream 1's V plane sits on unit 5. The
      // bindings last, and the loop only has to select a unit before uploading.
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(3 * s + p));
      glBindTexture(GL_TEXTURE_2D, textures[s][p]);
      // ES 2.0 samples a texture with non-power-of-two sides, such as 1280 x 720, as black unless
      // wrapping is clamped and the minifying filter uses no mipmaps.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      const int w = p == 0 ? width : width / 2;
      const int h = p == 0 ? height : height / 2;
      // Null data only allocates storage, which glTexSubImage2D needs before it can write.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                   nullptr);
    }
  }
  // One source frame serves both streams and is uploaded directly; copyFrame is not called here,
  // so no copying is timed.
  FramePtr frame(BenchFrame::Make(width, height, padded, BenchFrame::Copy::kPlanes));
  for (auto _ : state) {
    for (int s = 0; s < streams; ++s) {
      for (int p = 0; p < 3; ++p) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(3 * s + p));
        Upload(p == 0 ? width : width / 2, p == 0 ? height : height / 2, frame->stride(p),
               frame->buffer(p));
      }
    }
    glClear(GL_COLOR_BUFFER_BIT);
    for (int s = 0; s < streams; ++s) {
      // One program draws both streams, so its samplers are pointed at units 0 to 2, then 3 to 5.
      for (int p = 0; p < 3; ++p) glUniform1i(samplers[p], 3 * s + p);
      glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, quads[s]);
      glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
    }
    bool swapped = false;
    const int32_t result = context.SwapBuffers(pp::CompletionCallback(&SwapDone, &swapped));
    if (result != PP_OK_COMPLETIONPENDING) {
      state.SkipWithError("swap refused");
      break;
    }
    // The callback sets a local of this iteration, so the loop waits for it before going on;
    // running the host's loop lets it arrive.
    bench.host().RunUntil([&] { return swapped; }, std::chrono::seconds(10));
    bench.Finish();
  }
  const std::optional<wfhost::Picture> picture =
      bench.host().ReadPresentedPicture(bench.instance());
  // Samples the middle of the lower half, stream 0's, which is drawn for either stream count:
  // pixel (320, 720) of a 640 x 960 picture. A missing picture counts as 0.
  state.counters["picture_ok"] =
      picture && !picture->empty() && Lit(picture->At(width / 2, height + height / 2));
  glDeleteProgram(program);
  glSetCurrentContextPPAPI(0);
}
BENCHMARK(BM_Bare)->Apply(FrameGrid);

}  // namespace
}  // namespace wf_bench
