// The GL recorder (the host's graphics backend on request, WFHOST_GL=recorder): through
// the PPB_OpenGLES2 table it must keep the state a module reads back, per context, as GL does,
// while drawing nothing.
#include <GLES2/gl2.h>  // constants only; calls go through the table

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_opengles2.h"
#include "scratch_module.h"
#include "wfhost/host.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every test starts with a host on the recorder backend, one scratch module instance and one 40x30
// context that shares nothing. GL calls go through gl_ with the context as first argument, so no
// context has to be made current, and a test can switch between contexts from one call to the
// next.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so tests can rely on a loaded module,
    // a live instance and a context id to work with.
    ASSERT_TRUE(host_.LoadModule(wftest::ScratchModule(), "scratch").ok);
    instance_ = host_.CreateInstance({}).instance;
    ASSERT_NE(instance_, 0);
    context_ = MakeContext(instance_, 0);
  }

  PP_Resource MakeContext(PP_Instance instance, PP_Resource share) {
    // Attributes are name and value pairs closed by PP_GRAPHICS3DATTRIB_NONE. The 40 and 30 come
    // back later as the first viewport and scissor box.
    const int32_t attributes[] = {PP_GRAPHICS3DATTRIB_WIDTH, 40, PP_GRAPHICS3DATTRIB_HEIGHT, 30,
                                  PP_GRAPHICS3DATTRIB_NONE};
    const PP_Resource context = g3d_->Create(instance, share, attributes);
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one; a failed creation is reported, and the test goes on with the id 0.
    EXPECT_NE(context, 0);
    return context;
  }

  GLint Integer(PP_Resource context, GLenum pname) {
    // If the getter writes nothing, this odd number comes back and matches no expected state,
    // whereas a starting 0 would pass for "nothing bound".
    GLint value = -12345;
    gl_->GetIntegerv(context, pname, &value);
    return value;
  }

  // Members are initialised in declaration order, so the host exists before the table lookups
  // below run, and it is destroyed after them.
  wfhost::Host host_{wfhost::GraphicsBackend::kRecorder};
  PP_Instance instance_ = 0;
  PP_Resource context_ = 0;
  const PPB_Core_1_0* core_ = wfhost::Host::BrowserInterfaceAs<PPB_Core_1_0>("PPB_Core;1.0");
  const PPB_Instance_1_0* instance_iface_ =
      wfhost::Host::BrowserInterfaceAs<PPB_Instance_1_0>("PPB_Instance;1.0");
  const PPB_Graphics3D_1_0* g3d_ =
      wfhost::Host::BrowserInterfaceAs<PPB_Graphics3D_1_0>("PPB_Graphics3D;1.0");
  const PPB_OpenGLES2* gl_ = wfhost::Host::BrowserInterfaceAs<PPB_OpenGLES2>("PPB_OpenGLES2;1.0");
};

// EGL and WGL exclude each other by platform while the recorder is in both builds. Adding a
// backend to a platform means changing this test and the choice of the unbuilt backend further
// down.
TEST(GraphicsBackends, EachBuildHasTheRecorderAndOneThatDraws) {
  using wfhost::GraphicsBackend;
  ASSERT_TRUE(wfhost::GraphicsBackendBuilt(GraphicsBackend::kRecorder));
#ifdef _WIN32
  EXPECT_TRUE(wfhost::GraphicsBackendBuilt(GraphicsBackend::kWgl));
  EXPECT_FALSE(wfhost::GraphicsBackendBuilt(GraphicsBackend::kEgl));
#else
  EXPECT_TRUE(wfhost::GraphicsBackendBuilt(GraphicsBackend::kEgl));
  EXPECT_FALSE(wfhost::GraphicsBackendBuilt(GraphicsBackend::kWgl));
#endif
  wfhost::Host host(GraphicsBackend::kRecorder);
  EXPECT_EQ(host.graphics_backend(), GraphicsBackend::kRecorder);
  EXPECT_FALSE(host.pixels_available());
  // The free function answers for the default backend, not for the host above, so it may be true
  // while this host, being a recorder, has no pixels.
  EXPECT_EQ(wfhost::PixelsAvailable(),
            wfhost::DefaultGraphicsBackend() != GraphicsBackend::kRecorder);
}

// The recorder by default only when asked for: a GL that cannot be had (under Wine, no X
// display) must not pass unnoticed as skipped picture checks.
TEST(GraphicsBackends, TheDefaultDrawsUnlessTheRecorderIsAskedFor) {
  // getenv gives null for an unset variable, and a std::string must not be built from null, hence
  // the check before the comparison.
  const char* wanted = std::getenv("WFHOST_GL");
  if (wanted && std::string(wanted) == "recorder") {
    EXPECT_EQ(wfhost::DefaultGraphicsBackend(), wfhost::GraphicsBackend::kRecorder);
  } else {
    EXPECT_NE(wfhost::DefaultGraphicsBackend(), wfhost::GraphicsBackend::kRecorder)
        << "no GL context could be made (stderr says why)";
  }
}

TEST(GraphicsBackends, AskingForAnUnbuiltBackendThrowsAndLeavesNoHost) {
  using wfhost::GraphicsBackend;
  // Exactly one of EGL and WGL is built, so whichever is missing serves as the unbuilt one: WGL
  // where EGL is present, EGL on Windows.
  const GraphicsBackend unbuilt = wfhost::GraphicsBackendBuilt(GraphicsBackend::kEgl)
                                      ? GraphicsBackend::kWgl
                                      : GraphicsBackend::kEgl;
  EXPECT_THROW(wfhost::Host host(unbuilt), std::invalid_argument);
  // No destructor runs for an object whose constructor threw, so the constructor itself must leave
  // no current host behind; a leftover would also get in the way of the next host.
  EXPECT_EQ(wfhost::Host::Current(), nullptr);
  wfhost::Host host;  // the default still works
  EXPECT_EQ(host.graphics_backend(), wfhost::DefaultGraphicsBackend());
}

// Walks textures, buffers and framebuffers through the same life: generate a name, bind it, read
// the binding back, delete it and find the binding at 0.
TEST_F(RecorderTest, ObjectNamesBindingsAndDeletionFollowGl) {
  GLuint textures[3] = {};
  gl_->GenTextures(context_, 3, textures);
  EXPECT_NE(textures[0], 0u);
  EXPECT_NE(textures[0], textures[1]);
  EXPECT_NE(textures[1], textures[2]);
  EXPECT_EQ(gl_->IsTexture(context_, textures[0]), GL_FALSE) << "a name is no texture until bound";
  // The host lists names from the moment they are generated, before any bind, which is earlier
  // than IsTexture accepts them.
  EXPECT_THAT(host_.LiveTextures(context_), ElementsAre(textures[0], textures[1], textures[2]));

  // Unit 2 gets textures[1] and unit 0 gets textures[0]. Unit 0 is left active, so the first
  // binding query reads textures[0]; switching back to unit 2 must then show textures[1].
  gl_->ActiveTexture(context_, GL_TEXTURE2);
  gl_->BindTexture(context_, GL_TEXTURE_2D, textures[1]);
  gl_->ActiveTexture(context_, GL_TEXTURE0);
  gl_->BindTexture(context_, GL_TEXTURE_2D, textures[0]);
  EXPECT_EQ(gl_->IsTexture(context_, textures[0]), GL_TRUE);
  EXPECT_EQ(Integer(context_, GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));
  EXPECT_EQ(Integer(context_, GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  gl_->ActiveTexture(context_, GL_TEXTURE2);
  EXPECT_EQ(Integer(context_, GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[1]))
      << "bindings are per unit";

  // Deleting a bound texture unbinds it; its name is gone for the host too.
  gl_->DeleteTextures(context_, 1, &textures[1]);
  // Unit 2 is still the active one, so this reads the very binding that held the deleted texture.
  EXPECT_EQ(Integer(context_, GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(gl_->IsTexture(context_, textures[1]), GL_FALSE);
  EXPECT_THAT(host_.LiveTextures(context_), ElementsAre(textures[0], textures[2]));

  GLuint buffer = 0;
  gl_->GenBuffers(context_, 1, &buffer);
  gl_->BindBuffer(context_, GL_ARRAY_BUFFER, buffer);
  // Null data asks for 96 bytes of storage without contents; the size must still be recorded.
  gl_->BufferData(context_, GL_ARRAY_BUFFER, 96, nullptr, GL_DYNAMIC_DRAW);
  GLint size = 0;
  gl_->GetBufferParameteriv(context_, GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  EXPECT_EQ(size, 96);
  // The attribute takes the buffer bound to GL_ARRAY_BUFFER at this moment, so the bind above has
  // to come first. With a buffer bound, the null pointer means offset 0; two floats make the
  // stride of 8 bytes.
  gl_->VertexAttribPointer(context_, 3, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  GLint attrib_buffer = 0;
  gl_->GetVertexAttribiv(context_, 3, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &attrib_buffer);
  EXPECT_EQ(attrib_buffer, static_cast<GLint>(buffer));
  gl_->DeleteBuffers(context_, 1, &buffer);
  EXPECT_EQ(Integer(context_, GL_ARRAY_BUFFER_BINDING), 0);

  GLuint framebuffer = 0;
  gl_->GenFramebuffers(context_, 1, &framebuffer);
  gl_->BindFramebuffer(context_, GL_FRAMEBUFFER, framebuffer);
  // The attachment goes to the framebuffer bound just before and refers to textures[0], the first
  // texture, which is still live after the deletion above.
  gl_->FramebufferTexture2D(context_, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                            textures[0], 0);
  GLint attached = 0;
  gl_->GetFramebufferAttachmentParameteriv(context_, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  EXPECT_EQ(attached, static_cast<GLint>(textures[0]));
  EXPECT_EQ(gl_->CheckFramebufferStatus(context_, GL_FRAMEBUFFER),
            static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  EXPECT_EQ(Integer(context_, GL_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffer));
  gl_->DeleteFramebuffers(context_, 1, &framebuffer);
  EXPECT_EQ(Integer(context_, GL_FRAMEBUFFER_BINDING), 0) << "back to the context's own buffer";
  // GL holds an error until GetError reads it, so this one check covers the calls made on this
  // context since the start of the test.
  EXPECT_EQ(gl_->GetError(context_), static_cast<GLenum>(GL_NO_ERROR));
}

// Three contexts are compared: context_ and other have nothing in common, while sharing was
// created with context_ as its share context and sees its objects but not its state.
TEST_F(RecorderTest, EachContextKeepsItsOwnStateAndSharesObjectsOnlyWhenAsked) {
  const PP_Resource other = MakeContext(instance_, 0);
  const PP_Resource sharing = MakeContext(instance_, context_);
  GLuint mine = 0;
  GLuint theirs = 0;
  gl_->GenTextures(context_, 1, &mine);
  // This name is never bound. Should both contexts hand out the same number, IsTexture(other,
  // mine) below is still false, because an unbound name is no texture.
  gl_->GenTextures(other, 1, &theirs);
  gl_->BindTexture(context_, GL_TEXTURE_2D, mine);
  gl_->Enable(context_, GL_BLEND);
  gl_->ClearColor(other, 0.f, 0.5f, 1.f, 1.f);
  gl_->PixelStorei(context_, GL_UNPACK_ALIGNMENT, 1);

  EXPECT_EQ(Integer(other, GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(gl_->IsEnabled(context_, GL_BLEND), GL_TRUE);
  EXPECT_EQ(gl_->IsEnabled(other, GL_BLEND), GL_FALSE);
  GLfloat clear[4] = {};
  gl_->GetFloatv(other, GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_THAT(clear, ElementsAre(0.f, 0.5f, 1.f, 1.f));
  // The array still holds the other context's colour, so the zeros expected next must really have
  // been written by this call.
  gl_->GetFloatv(context_, GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_THAT(clear, ElementsAre(0.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(host_.UnpackAlignment(context_), 1);
  // 4 is GL's default, untouched by the PixelStorei on the first context. The host's view and the
  // module's GetIntegerv must agree on the value.
  EXPECT_EQ(host_.UnpackAlignment(other), 4);
  EXPECT_EQ(Integer(context_, GL_UNPACK_ALIGNMENT), 1);

  EXPECT_EQ(gl_->IsTexture(other, mine), GL_FALSE) << "no sharing without a share context";
  EXPECT_EQ(gl_->IsTexture(sharing, mine), GL_TRUE) << "the share context's textures are shared";
  EXPECT_EQ(Integer(sharing, GL_TEXTURE_BINDING_2D), 0) << "bindings are not shared";
  // The first size set each context's viewport and scissor box.
  GLint viewport[4] = {};
  gl_->GetIntegerv(other, GL_VIEWPORT, viewport);
  EXPECT_THAT(viewport, ElementsAre(0, 0, 40, 30));
  gl_->Viewport(other, 1, 2, 3, 4);
  gl_->GetIntegerv(other, GL_VIEWPORT, viewport);
  EXPECT_THAT(viewport, ElementsAre(1, 2, 3, 4));
  // The array is reused for the scissor box of context_, whose viewport and scissor were never set
  // by a call; the Viewport call on the other context must not show here.
  gl_->GetIntegerv(context_, GL_SCISSOR_BOX, viewport);
  EXPECT_THAT(viewport, ElementsAre(0, 0, 40, 30));
}

TEST_F(RecorderTest, ShadersCompileProgramsLinkAndLocationsStayPut) {
  const GLuint vertex = gl_->CreateShader(context_, GL_VERTEX_SHADER);
  const GLuint fragment = gl_->CreateShader(context_, GL_FRAGMENT_SHADER);
  const GLuint program = gl_->CreateProgram(context_);
  EXPECT_NE(vertex, fragment);
  EXPECT_NE(program, vertex);
  EXPECT_EQ(gl_->CreateShader(context_, GL_TEXTURE_2D), 0u) << "not a shader type";
  const char* source = "void main() {}";
  // With null lengths each source string is read up to its terminating NUL.
  gl_->ShaderSource(context_, vertex, 1, &source, nullptr);
  gl_->CompileShader(context_, vertex);
  GLint status = 0;
  gl_->GetShaderiv(context_, vertex, GL_COMPILE_STATUS, &status);
  EXPECT_EQ(status, GL_TRUE);
  gl_->GetShaderiv(context_, fragment, GL_COMPILE_STATUS, &status);
  EXPECT_EQ(status, GL_FALSE) << "not compiled yet";
  char text[64] = {};
  GLsizei length = 0;
  gl_->GetShaderSource(context_, vertex, sizeof text, &length, text);
  EXPECT_STREQ(text, "void main() {}");
  gl_->GetShaderInfoLog(context_, vertex, sizeof text, &length, text);
  EXPECT_EQ(length, 0);

  gl_->AttachShader(context_, program, vertex);
  gl_->AttachShader(context_, program, fragment);
  // A bound attribute location takes effect at the next link, so this call must stay ahead of
  // LinkProgram.
  gl_->BindAttribLocation(context_, program, 5, "position");
  gl_->LinkProgram(context_, program);
  gl_->GetProgramiv(context_, program, GL_LINK_STATUS, &status);
  EXPECT_EQ(status, GL_TRUE);
  EXPECT_EQ(gl_->GetAttribLocation(context_, program, "position"), 5) << "as bound before the link";
  // The source declares no attributes at all, so the recorder hands out locations for whatever
  // name is asked. A new name must get a location that is not already taken by "position".
  const GLint texcoord = gl_->GetAttribLocation(context_, program, "texcoord");
  EXPECT_GE(texcoord, 0);
  EXPECT_NE(texcoord, 5);

  const GLint y = gl_->GetUniformLocation(context_, program, "yTexture");
  const GLint u = gl_->GetUniformLocation(context_, program, "uTexture");
  EXPECT_GE(y, 0);
  EXPECT_NE(y, u);
  EXPECT_EQ(gl_->GetUniformLocation(context_, program, "yTexture"), y)
      << "the same name, the same place";
  gl_->UseProgram(context_, program);
  // Uniform1i writes to the program in use, which is why UseProgram comes first; GetUniformiv
  // names its program explicitly.
  gl_->Uniform1i(context_, u, 2);
  GLint value = 0;
  gl_->GetUniformiv(context_, program, u, &value);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(Integer(context_, GL_CURRENT_PROGRAM), static_cast<GLint>(program));

  // Deleted while attached or in use, objects stay until released, as in GL.
  gl_->DeleteShader(context_, vertex);
  EXPECT_EQ(gl_->IsShader(context_, vertex), GL_TRUE);
  gl_->DeleteProgram(context_, program);
  EXPECT_EQ(gl_->IsProgram(context_, program), GL_TRUE);
  // Taking the program out of use carries out its pending deletion, which detaches both shaders.
  // The vertex shader was already marked deleted and goes too; the fragment shader was only
  // detached and stays.
  gl_->UseProgram(context_, 0);
  EXPECT_EQ(gl_->IsProgram(context_, program), GL_FALSE);
  EXPECT_EQ(gl_->IsShader(context_, vertex), GL_FALSE)
      << "went with the program it was attached to";
  EXPECT_EQ(gl_->IsShader(context_, fragment), GL_TRUE) << "never deleted";
}

TEST_F(RecorderTest, UploadsAreTrackedAndPicturesAreEmpty) {
  // The swap count and the presented picture are asked for by instance, so the context must be
  // bound to it before the swap.
  ASSERT_EQ(instance_iface_->BindGraphics(instance_, context_), PP_TRUE);
  // Recording starts before the first GL call, so the list checked at the end begins with
  // GenTextures.
  host_.SetGlRecording(true);
  GLuint texture = 0;
  gl_->GenTextures(context_, 1, &texture);
  gl_->BindTexture(context_, GL_TEXTURE_2D, texture);
  // Null pixels reserve a 7x3 image without an upload. Unequal sides would reveal a swapped width
  // and height.
  gl_->TexImage2D(context_, GL_TEXTURE_2D, 0, GL_LUMINANCE, 7, 3, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                  nullptr);
  const std::optional<wfhost::TextureImage> image = host_.TextureImageOf(context_, texture);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 7);
  EXPECT_EQ(image->height, 3);
  gl_->TexParameteri(context_, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  GLint filter = 0;
  gl_->GetTexParameteriv(context_, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);
  gl_->GetTexParameteriv(context_, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &filter);
  EXPECT_EQ(filter, GL_REPEAT) << "GL's default";

  gl_->ClearColor(context_, 1.f, 0.f, 0.f, 1.f);
  gl_->Clear(context_, GL_COLOR_BUFFER_BIT);
  // Starting from 9s tells zeros written by ReadPixels apart from a buffer left alone; a real red
  // clear would have given 255, 0, 0, 255.
  unsigned char pixel[4] = {9, 9, 9, 9};
  gl_->ReadPixels(context_, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_THAT(pixel, ElementsAre(0, 0, 0, 0)) << "nothing is drawn";
  const GLubyte* renderer = gl_->GetString(context_, GL_RENDERER);
  ASSERT_NE(renderer, nullptr);
  EXPECT_THAT(reinterpret_cast<const char*>(renderer), HasSubstr("recorder"));

  bool done = false;
  // A lambda without captures converts to the plain function pointer the callback needs, so the
  // flag travels as user_data. It turns true only for PP_OK, so a failed swap runs into the
  // timeout below.
  const PP_CompletionCallback callback = PP_MakeCompletionCallback(
      [](void* user_data, int32_t result) { *static_cast<bool*>(user_data) = result == PP_OK; },
      &done);
  EXPECT_EQ(g3d_->SwapBuffers(context_, callback), PP_OK_COMPLETIONPENDING);
  // The completion arrives through the host's loop, so the loop has to be run here; the limit of 5
  // seconds keeps a lost callback from hanging the test.
  ASSERT_TRUE(host_.RunUntil([&] { return done; }, 5s));
  EXPECT_EQ(host_.CompletedSwapCount(instance_), 1);
  const std::optional<wfhost::Picture> picture = host_.ReadPresentedPicture(instance_);
  // A picture is present because a swap completed, yet it holds no pixels: "nothing presented" and
  // "presented but empty" are different answers.
  ASSERT_TRUE(picture.has_value());
  EXPECT_TRUE(picture->empty());
  // The total is 1 although ReadPixels, TextureImageOf and ReadPresentedPicture have all run by
  // now.
  EXPECT_EQ(host_.PixelReadbackCount(), 1);

  // Every call was recorded in order, on its context.
  std::vector<std::string> names;
  for (const wfhost::GlCall& call : host_.GlCalls()) {
    EXPECT_EQ(call.context, context_);
    names.push_back(call.name);
  }
  // Getters are recorded like other calls, repeats included. The swap and the host's own queries
  // do not appear, since they did not come through the GL table.
  EXPECT_THAT(names, ElementsAre("GenTextures", "BindTexture", "TexImage2D", "TexParameteri",
                                 "GetTexParameteriv", "GetTexParameteriv", "ClearColor", "Clear",
                                 "ReadPixels", "GetString"));
  core_->ReleaseResource(context_);
}

TEST_F(RecorderTest, LostAndDeadContextsAreIgnored) {
  ASSERT_EQ(instance_iface_->BindGraphics(instance_, context_), PP_TRUE);
  core_->ReleaseResource(context_);  // the binding keeps it
  // The test's own reference is gone, so from here the context exists only through the instance's
  // binding while it is being lost.
  EXPECT_TRUE(host_.LoseContext(instance_));
  EXPECT_EQ(gl_->CreateProgram(context_), 0u);
  // Dithering is on by default in a live context, as the fresh one below shows, so false here
  // means the lost context gave no real answer.
  EXPECT_EQ(gl_->IsEnabled(context_, GL_DITHER), GL_FALSE);
  GLint value = -1;
  // No context with this id was made; the getter must leave the caller's variable as it was.
  gl_->GetIntegerv(4242, GL_MAX_TEXTURE_SIZE, &value);
  EXPECT_EQ(value, -1) << "no context, no answer";
  const PP_Resource fresh = MakeContext(instance_, 0);
  EXPECT_EQ(gl_->IsEnabled(fresh, GL_DITHER), GL_TRUE) << "GL's one capability on by default";
  gl_->GetIntegerv(fresh, GL_MAX_TEXTURE_SIZE, &value);
  EXPECT_GE(value, 2048);
  // Calls on lost or unknown contexts are dropped without being counted as calls from a wrong
  // thread.
  EXPECT_EQ(host_.ThreadViolationCount(), 0);
}

}  // namespace
