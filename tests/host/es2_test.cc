// The GLES2 interface is OpenGL ES 2.0 as a module sees it in a browser, whatever GL is behind it
// (Mesa's ES through EGL on Linux; a desktop GL through WGL on Windows, where the host makes up
// the difference): ES 2.0 strings, GLSL ES 1.00 for shaders without "#version" with the module's
// line numbers in compile logs and its own text read back, luminance textures, sized points, and
// objects seen by the contexts that share them. Compile logs are checked in Mesa's format
// ("0:LINE(COLUMN): error: ..."), the GL of both builds.
#include <GLES2/gl2.h>  // constants only; calls go through the table

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/c/ppb_opengles2.h"
#include "scratch_module.h"
#include "pixels.h"
#include "wfhost/host.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Passes positions through and maps them to texture coordinates: -1 becomes 0 and 1 becomes 1, so
// a full quad shows the whole texture once.
constexpr char kQuadVertexShader[] =
    "attribute vec2 position;\n"
    "varying vec2 uv;\n"
    "void main() {\n"
    "  uv = position * 0.5 + 0.5;\n"
    "  gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";

// Gives each test a loaded module, one instance and an 8 x 8 context that shares with nobody. GL
// calls name their context explicitly, so tests can switch between several without making one
// current.
class Es2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    WF_SKIP_WITHOUT_PIXELS();  // the recorder compiles and draws nothing
    ASSERT_TRUE(host_.LoadModule(wftest::ScratchModule(), "scratch").ok);
    instance_ = host_.CreateInstance({}).instance;
    context_ = MakeContext(0);
  }

  // Releases the contexts that tests made as well as the first one, while host_ is still alive. It
  // also runs after a skipped SetUp(), when the list is empty and there is nothing to do.
  void TearDown() override {
    for (PP_Resource context : contexts_) core_->ReleaseResource(context);
  }

  PP_Resource MakeContext(PP_Resource share) {
    // Name and value pairs, closed by the NONE entry that marks the end of the list.
    const int32_t attributes[] = {PP_GRAPHICS3DATTRIB_WIDTH, 8, PP_GRAPHICS3DATTRIB_HEIGHT, 8,
                                  PP_GRAPHICS3DATTRIB_NONE};
    const PP_Resource context = g3d_->Create(instance_, share, attributes);
    EXPECT_NE(context, 0);
    contexts_.push_back(context);
    return context;
  }

  struct Compiled {
    GLuint shader = 0;
    bool ok = false;
    std::string log;
  };
  // The text as the module's renderer passes it: one string, its length counting the NUL.
  Compiled Compile(PP_Resource context, GLenum type, const std::string& text) {
    Compiled out;
    out.shader = gl_->CreateShader(context, type);
    const char* source = text.c_str();
    const GLint length = static_cast<GLint>(text.size() + 1);
    gl_->ShaderSource(context, out.shader, 1, &source, &length);
    gl_->CompileShader(context, out.shader);
    GLint status = 0;
    gl_->GetShaderiv(context, out.shader, GL_COMPILE_STATUS, &status);
    out.ok = status == GL_TRUE;
    // Zeroed first, so a log that is never written reads as an empty string. Longer logs are cut
    // at 1023 characters.
    char log[1024] = {};
    gl_->GetShaderInfoLog(context, out.shader, sizeof(log), nullptr, log);
    out.log = log;
    return out;
  }

  // A linked program of the two texts, in use; `at_zero` names the attribute bound to location 0.
  GLuint UseProgram(const std::string& vertex, const std::string& fragment,
                    const char* at_zero = nullptr) {
    const GLuint program = gl_->CreateProgram(context_);
    // A bound location takes effect only at the next link, so this has to come before
    // LinkProgram().
    if (at_zero) gl_->BindAttribLocation(context_, program, 0, at_zero);
    // Both shaders are compiled while the list is built, before the first pass through the loop.
    for (const Compiled& shader : {Compile(context_, GL_VERTEX_SHADER, vertex),
                                   Compile(context_, GL_FRAGMENT_SHADER, fragment)}) {
      EXPECT_TRUE(shader.ok) << shader.log;
      gl_->AttachShader(context_, program, shader.shader);
      // Deleting an attached shader only marks it; GL keeps it until the program lets go of it, so
      // linking still works.
      gl_->DeleteShader(context_, shader.shader);
    }
    gl_->LinkProgram(context_, program);
    GLint linked = 0;
    gl_->GetProgramiv(context_, program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    gl_->UseProgram(context_, program);
    return program;
  }

  void DrawQuad(GLuint program) {
    // Strip order: bottom left, bottom right, top left, top right. The two triangles cover the
    // whole viewport.
    const GLfloat quad[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    const GLint position = gl_->GetAttribLocation(context_, program, "position");
    // Stops only DrawQuad(); the calling test goes on and then fails on its pixels as well.
    ASSERT_GE(position, 0);
    gl_->EnableVertexAttribArray(context_, static_cast<GLuint>(position));
    // No buffer object is bound, so GL keeps the address of `quad` and reads it in DrawArrays().
    // The array must live until then.
    gl_->VertexAttribPointer(context_, static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0,
                             quad);
    gl_->DrawArrays(context_, GL_TRIANGLE_STRIP, 0, 4);
  }

  // Framebuffer 0 as the module reads it: GL's row 0 (the bottom) first.
  std::vector<wfhost::Rgba> ReadRow(GLint y, GLsizei width) {
    // Four bytes per pixel make each row a multiple of 4, so the default pack alignment adds no
    // padding.
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * 4);
    gl_->ReadPixels(context_, 0, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<wfhost::Rgba> row;
    for (GLsizei x = 0; x < width; ++x) {
      row.push_back({bytes[4 * x], bytes[4 * x + 1], bytes[4 * x + 2], bytes[4 * x + 3]});
    }
    return row;
  }

  std::string String(GLenum name) {
    // A null result becomes text, so a missing string fails a matcher instead of crashing the
    // test.
    const GLubyte* text = gl_->GetString(context_, name);
    return text ? reinterpret_cast<const char*>(text) : "(null)";
  }

  wfhost::Host host_;
  PP_Instance instance_ = 0;
  PP_Resource context_ = 0;
  std::vector<PP_Resource> contexts_;
  const PPB_Core_1_0* core_ = wfhost::Host::BrowserInterfaceAs<PPB_Core_1_0>("PPB_Core;1.0");
  const PPB_Graphics3D_1_0* g3d_ =
      wfhost::Host::BrowserInterfaceAs<PPB_Graphics3D_1_0>("PPB_Graphics3D;1.0");
  const PPB_OpenGLES2* gl_ = wfhost::Host::BrowserInterfaceAs<PPB_OpenGLES2>("PPB_OpenGLES2;1.0");
};

TEST_F(Es2Test, StringsNameOpenGlEs20AndGlslEs100) {
  EXPECT_THAT(String(GL_VERSION), StartsWith("OpenGL ES 2.0"));
  EXPECT_THAT(String(GL_SHADING_LANGUAGE_VERSION), StartsWith("OpenGL ES GLSL ES 1.00"));
  EXPECT_NE(String(GL_RENDERER), "(null)");
  const std::string extensions = String(GL_EXTENSIONS);
  EXPECT_THAT(extensions, HasSubstr("GL_OES_"));
  EXPECT_THAT(extensions, Not(HasSubstr("GL_ARB_"))) << "no desktop GL extension is offered";
  EXPECT_EQ(gl_->GetError(context_), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Es2Test, ShadersAreGlslEs100AndLogsKeepTheModulesLineNumbers) {
  struct Case {
    const char* name;
    const char* text;
    bool compiles;
    const char* log;  // a part of the log when it fails
  };
  // The expected log parts end at the bracket, as in "0:3(", which fixes the line but leaves the
  // column open. The numbers count lines of the module's text, so anything a host puts in front of
  // it must not shift them.
  const Case cases[] = {
      {"no #version, with a precision statement",
       "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }", true, nullptr},
      {"the module's own #version 100 after a comment",
       "// ES 2.0\n#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); "
       "}",
       true, nullptr},
      {"an error on line 3",
       "precision mediump float;\nvoid main() {\n  gl_FragColor = vec4(1.0) +;\n}", false, "0:3("},
      {"an error on line 4 after the module's #version",
       "#version 100\nprecision mediump float;\nvoid main() {\n  undeclared = 1.0;\n}", false,
       "0:4("},
      {"desktop GLSL is refused", "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }", false,
       nullptr},
      {"an ES 1.00 rule: no implicit int to float",
       "precision mediump float;\nvoid main() {\n  float f = 1;\n  gl_FragColor = vec4(f);\n}",
       false, "0:3("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Compiled shader = Compile(context_, GL_FRAGMENT_SHADER, c.text);
    EXPECT_EQ(shader.ok, c.compiles) << shader.log;
    // Cases with a null log check only whether the shader compiles.
    if (c.log) {
      EXPECT_THAT(shader.log, HasSubstr(c.log));
    }
  }
}

TEST_F(Es2Test, ShaderSourceReadsBackTheModulesText) {
  const std::string text = "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.5); }";
  const Compiled shader = Compile(context_, GL_FRAGMENT_SHADER, text);
  ASSERT_TRUE(shader.ok) << shader.log;
  GLint length = 0;
  gl_->GetShaderiv(context_, shader.shader, GL_SHADER_SOURCE_LENGTH, &length);
  EXPECT_EQ(length, static_cast<GLint>(text.size() + 1)) << "with the terminator, as GL counts it";

  // Filled with '#' so that a missing terminator shows: the string built from it would run on into
  // the filler.
  std::vector<char> whole(text.size() + 16, '#');
  GLsizei written = -1;
  gl_->GetShaderSource(context_, shader.shader, static_cast<GLsizei>(whole.size()), &written,
                       whole.data());
  EXPECT_EQ(std::string(whole.data()), text);
  // The written count leaves out the terminator, unlike GL_SHADER_SOURCE_LENGTH above.
  EXPECT_EQ(written, static_cast<GLsizei>(text.size()));

  char part[6] = {'#', '#', '#', '#', '#', '#'};
  // A buffer of 5 holds four characters and the terminator. The array's sixth byte is a guard that
  // must keep its '#'.
  gl_->GetShaderSource(context_, shader.shader, 5, &written, part);
  EXPECT_STREQ(part, "prec") << "cut to the buffer, terminated";
  EXPECT_EQ(written, 4);
  EXPECT_EQ(part[5], '#') << "nothing written past the buffer";

  // A shader given no text has none.
  const GLuint empty = gl_->CreateShader(context_, GL_VERTEX_SHADER);
  gl_->GetShaderiv(context_, empty, GL_SHADER_SOURCE_LENGTH, &length);
  // Zero, not 1: without any source there is no terminator to count either.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(gl_->GetError(context_), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Es2Test, LuminanceTexturesSampleAsGrey) {
  const GLuint program = UseProgram(kQuadVertexShader,
                                    "precision mediump float;\n"
                                    "varying vec2 uv;\n"
                                    "uniform sampler2D plane;\n"
                                    "void main() { gl_FragColor = texture2D(plane, uv); }\n");
  // 7 samples in a row: an odd width whose rows are not 4-byte aligned, as the planes of a frame.
  const uint8_t plane[7 * 2] = {0, 16, 64, 128, 200, 235, 255, 255, 235, 200, 128, 64, 16, 0};
  GLuint texture = 0;
  gl_->GenTextures(context_, 1, &texture);
  gl_->ActiveTexture(context_, GL_TEXTURE0);
  gl_->BindTexture(context_, GL_TEXTURE_2D, texture);
  // Nearest filtering returns stored samples unblended, so the pixels can be compared exactly.
  gl_->TexParameteri(context_, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_->TexParameteri(context_, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // ES 2.0 requires clamping for sizes that are not powers of two. With the default repeat mode
  // this 7 wide texture would be incomplete and sample as black.
  gl_->TexParameteri(context_, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_->TexParameteri(context_, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With the default alignment of 4, GL would look for the second row at byte 8 instead of byte 7.
  gl_->PixelStorei(context_, GL_UNPACK_ALIGNMENT, 1);
  gl_->TexImage2D(context_, GL_TEXTURE_2D, 0, GL_LUMINANCE, 7, 2, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                  plane);
  gl_->Uniform1i(context_, gl_->GetUniformLocation(context_, program, "plane"), 0);
  // One pixel per sample: buffer and viewport both become 7 x 2, so each fragment centre falls on
  // a texel centre.
  ASSERT_EQ(g3d_->ResizeBuffers(context_, 7, 2), PP_OK);
  gl_->Viewport(context_, 0, 0, 7, 2);
  DrawQuad(program);
  EXPECT_EQ(gl_->GetError(context_), static_cast<GLenum>(GL_NO_ERROR));
  for (GLint y = 0; y < 2; ++y) {
    const std::vector<wfhost::Rgba> row = ReadRow(y, 7);
    for (int x = 0; x < 7; ++x) {
      // No flip is needed: the first uploaded row is at texture coordinate 0, is drawn at the
      // bottom, and ReadRow(0) reads the bottom row.
      const uint8_t l = plane[y * 7 + x];
      EXPECT_EQ(row[x], (wfhost::Rgba{l, l, l, 255})) << "sample (" << x << "," << y << ")";
    }
  }
}

TEST_F(Es2Test, PointsTakeTheirSizeAndCoordinatesFromTheShaders) {
  const GLuint program = UseProgram(
      "attribute vec2 position;\n"
      "void main() { gl_PointSize = 4.0; gl_Position = vec4(position, 0.0, 1.0); }\n",
      "precision mediump float;\n"
      "void main() { gl_FragColor = vec4(gl_PointCoord.x, 0.0, 1.0, 1.0); }\n");
  // The background has no blue while the point's shader writes full blue, so the blue channel
  // shows which columns are covered.
  gl_->ClearColor(context_, 0.f, 0.f, 0.f, 1.f);
  gl_->Clear(context_, GL_COLOR_BUFFER_BIT);
  const GLfloat centre[] = {0.f, 0.f};
  const GLint position = gl_->GetAttribLocation(context_, program, "position");
  ASSERT_GE(position, 0);
  gl_->EnableVertexAttribArray(context_, static_cast<GLuint>(position));
  gl_->VertexAttribPointer(context_, static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0,
                           centre);
  gl_->DrawArrays(context_, GL_POINTS, 0, 1);
  // The 8 x 8 buffer's centre point covers columns and rows 2 to 5.
  const std::vector<wfhost::Rgba> row = ReadRow(3, 8);
  EXPECT_EQ(row[1].b, 0) << "outside the point";
  EXPECT_EQ(row[2].b, 255);
  EXPECT_EQ(row[5].b, 255) << "the point is 4 pixels wide";
  EXPECT_EQ(row[6].b, 0);
  // Sampled at pixel centres: column 2 gives (2.5 - 2) / 4 = 0.125, a red of about 32, and column
  // 5 gives 0.875, about 223. The limits leave room for rounding.
  EXPECT_LT(row[2].r, 64) << "gl_PointCoord.x runs from 0 on the left";
  EXPECT_GT(row[5].r, 192) << "to 1 on the right";
}

// Location 0 is an attribute like any other in ES 2.0 (in a desktop compatibility profile it is
// also the vertex position): a constant value there is drawn with.
TEST_F(Es2Test, AConstantAttributeAtLocationZeroIsDrawnWith) {
  const GLuint program = UseProgram(
      "attribute vec4 colour;\n"
      "attribute vec2 position;\n"
      "varying vec4 shade;\n"
      "void main() { shade = colour; gl_Position = vec4(position, 0.0, 1.0); }\n",
      "precision mediump float;\n"
      "varying vec4 shade;\n"
      "void main() { gl_FragColor = shade; }\n",
      "colour");
  // If the binding had not taken effect, position could sit at location 0 and the test would no
  // longer cover this case.
  ASSERT_EQ(gl_->GetAttribLocation(context_, program, "colour"), 0);
  gl_->ClearColor(context_, 1.f, 0.f, 0.f, 1.f);
  gl_->Clear(context_, GL_COLOR_BUFFER_BIT);
  // With the array disabled, the constant set by VertexAttrib4f() supplies the value for every
  // vertex.
  gl_->DisableVertexAttribArray(context_, 0);
  gl_->VertexAttrib4f(context_, 0, 0.f, 1.f, 0.f, 1.f);
  DrawQuad(program);
  EXPECT_EQ(gl_->GetError(context_), static_cast<GLenum>(GL_NO_ERROR));
  // Green can come only from the constant: red would mean nothing was drawn, and the attribute's
  // initial value would give black.
  for (const wfhost::Rgba& pixel : ReadRow(4, 8)) EXPECT_EQ(pixel, (wfhost::Rgba{0, 255, 0, 255}));
}

TEST_F(Es2Test, ASharedContextSeesTheOthersObjectsAndAnotherDoesNot) {
  const std::string text = "void main() { gl_Position = vec4(0.0); }";
  const Compiled shader = Compile(context_, GL_VERTEX_SHADER, text);
  GLuint texture = 0;
  gl_->GenTextures(context_, 1, &texture);
  // GenTextures() only reserves a name. IsTexture() answers true once the name has been bound, so
  // the checks below depend on this call.
  gl_->BindTexture(context_, GL_TEXTURE_2D, texture);
  // Made after the shader and texture, so the test covers objects that existed before the sharing
  // began.
  const PP_Resource shared = MakeContext(context_);
  const PP_Resource apart = MakeContext(0);
  EXPECT_EQ(gl_->IsTexture(shared, texture), GL_TRUE);
  EXPECT_EQ(gl_->IsShader(shared, shader.shader), GL_TRUE);
  char source[128] = {};
  gl_->GetShaderSource(shared, shader.shader, sizeof(source), nullptr, source);
  EXPECT_EQ(std::string(source), text) << "the module's text, in the sharing context too";
  // The same numbers are asked of a context that has created nothing, so a true answer could only
  // come from sharing by mistake.
  EXPECT_EQ(gl_->IsTexture(apart, texture), GL_FALSE);
  EXPECT_EQ(gl_->IsShader(apart, shader.shader), GL_FALSE);
}

}  // namespace
