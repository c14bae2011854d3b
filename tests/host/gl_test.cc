// 3D contexts and GL straight through the host's PPB_Graphics3D and PPB_OpenGLES2 tables, with
// a do-nothing module linked in for the instances: real pictures from Mesa, swap rules, thread
// checks, recording and the fault knobs.
#include <GLES2/gl2.h>  // constants only; calls go through the table

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_opengles2.h"
#include "scratch_module.h"
#include "pixels.h"
#include "wfhost/host.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using wfhost::Picture;
using wfhost::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// Holds the outcome of one swap. The callback carries a raw pointer to this object, so it has to
// stay alive and in place until the callback has run.
struct SwapWait {
  bool done = false;
  // PP_OK is 0 and the PP_ERROR codes are negative, so 1 shows that no callback has written a
  // result yet.
  int32_t result = 1;
  // Counted apart from done, so that a callback run twice shows up as well as one that did not
  // run.
  int runs = 0;
  static void Done(void* user_data, int32_t result) {
    auto* self = static_cast<SwapWait*>(user_data);
    self->done = true;
    self->result = result;
    ++self->runs;
  }
  // PP_MakeCompletionCallback leaves the flags at 0, which makes this a required callback: errors
  // come through it too, while SwapBuffers itself returns PP_OK_COMPLETIONPENDING. A test that
  // wants an optional callback sets the flag on the returned copy.
  PP_CompletionCallback Callback() { return PP_MakeCompletionCallback(&Done, this); }
};

// Every pixel of the picture has the colour, give or take rounding. An empty picture has none.
::testing::AssertionResult AllPixels(const Picture& picture, Rgba colour) {
  // Without this check an empty picture would pass for whatever colour was asked, since the loops
  // below would not run once.
  if (picture.empty()) return ::testing::AssertionFailure() << "the picture is empty";
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      if (!wfhost::Near(picture.At(x, y), colour, 1)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << "," << y << ") is " << picture.At(x, y) << ", not " << colour;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// gtest builds a new fixture for each test, so each has its own Host and one instance to start
// with. That is what lets the tests ask for exact numbers of swaps, readbacks, thread violations
// and live resources.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without the
    // module that its instances need.
    ASSERT_TRUE(host_.LoadModule(wftest::ScratchModule(), "scratch").ok);
    instance_ = NewInstance();
  }

  PP_Instance NewInstance() {
    const wfhost::CreateInstanceResult r = host_.CreateInstance({});
    EXPECT_TRUE(r.created) << r.error;
    return r.instance;
  }

  // A bound context of the given size.
  PP_Resource MakeContext(PP_Instance instance, int32_t width, int32_t height) {
    // No attributes are given, so the size comes from the ResizeBuffers call below. The checks
    // here are EXPECTs because gtest's ASSERT macros do not work in a function that returns a
    // value.
    const PP_Resource context = g3d_->Create(instance, 0, nullptr);
    EXPECT_NE(context, 0);
    EXPECT_EQ(g3d_->ResizeBuffers(context, width, height), PP_OK);
    EXPECT_EQ(instance_iface_->BindGraphics(instance, context), PP_TRUE);
    core_->ReleaseResource(context);  // the binding keeps it alive
    // The caller gets the id without a reference of its own. The id is good for as long as the
    // context stays bound, and the caller must not release it again.
    return context;
  }

  // Scales 0..255 to GL's 0..1, so 255 becomes 1.0. As with a plain glClear, the result lands in
  // whichever framebuffer is bound and is cut by an enabled scissor; several tests below rely on
  // this. The clear colour stays set afterwards.
  void Clear(PP_Resource context, Rgba c) {
    gl_->ClearColor(context, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    gl_->Clear(context, GL_COLOR_BUFFER_BIT);
  }

  // Starts a swap and runs the host's loop until the callback has fired. It needs a context with
  // no swap pending and automatic completion, since nothing here calls CompletePendingSwap. If the
  // five seconds run out, the result is still 1, which the callers' comparison with PP_OK also
  // rejects.
  int32_t SwapAndWait(PP_Resource context) {
    SwapWait wait;
    EXPECT_EQ(g3d_->SwapBuffers(context, wait.Callback()), PP_OK_COMPLETIONPENDING);
    EXPECT_FALSE(wait.done) << "the callback never runs inside SwapBuffers";
    EXPECT_TRUE(host_.RunUntil([&] { return wait.done; }, 5s));
    return wait.result;
  }

  // Reads the presented picture back, which counts as one pixel readback per call. A missing
  // picture fails here and comes back empty, so AllPixels then fails as well instead of the test
  // crashing.
  Picture Presented(PP_Instance instance) {
    std::optional<Picture> picture = host_.ReadPresentedPicture(instance);
    EXPECT_TRUE(picture.has_value());
    return picture.value_or(Picture());
  }

  GLuint Compile(PP_Resource context, GLenum type, const char* source) {
    const GLuint shader = gl_->CreateShader(context, type);
    // The null length array tells GL that the source is a NUL-terminated string.
    gl_->ShaderSource(context, shader, 1, &source, nullptr);
    gl_->CompileShader(context, shader);
    GLint ok = 0;
    gl_->GetShaderiv(context, shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE) << source;
    return shader;
  }

  wfhost::Host host_;
  PP_Instance instance_ = 0;
  // These tables come from a static function while the fixture is being constructed, so they are
  // fetched before SetUp loads the module.
  const PPB_Core_1_0* core_ = wfhost::Host::BrowserInterfaceAs<PPB_Core_1_0>("PPB_Core;1.0");
  const PPB_Instance_1_0* instance_iface_ =
      wfhost::Host::BrowserInterfaceAs<PPB_Instance_1_0>("PPB_Instance;1.0");
  const PPB_Graphics3D_1_0* g3d_ =
      wfhost::Host::BrowserInterfaceAs<PPB_Graphics3D_1_0>("PPB_Graphics3D;1.0");
  // Each entry takes the context id as its first argument, so the tests have no current context to
  // set or restore when they switch between contexts.
  const PPB_OpenGLES2* gl_ = wfhost::Host::BrowserInterfaceAs<PPB_OpenGLES2>("PPB_OpenGLES2;1.0");
};

TEST_F(GlTest, ClearSwapAndReadBackThePresentedPicture) {
  WF_SKIP_WITHOUT_PIXELS();
  const PP_Resource context = MakeContext(instance_, 64, 32);
  Clear(context, kRed);
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  EXPECT_EQ(host_.CompletedSwapCount(instance_), 1);
  EXPECT_EQ(host_.PixelReadbackCount(), 0) << "a swap reads no pixels by itself";

  Picture picture = Presented(instance_);
  EXPECT_EQ(picture.width, 64);
  EXPECT_EQ(picture.height, 32);
  EXPECT_TRUE(AllPixels(picture, kRed));

  // Drawing without a swap changes what is drawn, not what is presented.
  Clear(context, kBlue);
  // The buffer being drawn is blue by now, so a red picture shows that the read comes from the
  // presented buffer.
  EXPECT_TRUE(AllPixels(Presented(instance_), kRed));
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  EXPECT_TRUE(AllPixels(Presented(instance_), kBlue));
  // One for each Presented call above: red, red again, then blue. The two swaps and the clears add
  // none.
  EXPECT_EQ(host_.PixelReadbackCount(), 3);
}

// A swap trades the presented buffer and the module's framebuffer 0 without a copy: pictures
// stay exact over swaps and resizes, and the module's own framebuffer stays bound over a swap.
TEST_F(GlTest, SwapsTradeBuffersAndKeepTheModulesFramebufferBinding) {
  WF_SKIP_WITHOUT_PIXELS();
  const PP_Resource context = MakeContext(instance_, 8, 4);
  auto bound = [&] {
    // No framebuffer binding reads as -1, so a query that leaves the variable unwritten cannot
    // pass for framebuffer 0.
    GLint framebuffer = -1;
    gl_->GetIntegerv(context, GL_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer;
  };
  // Three frames at 8x4 make a traded pair of buffers come round again, and the changing colours
  // give away a stale one. 6x10 is narrower but taller than 8x4, and the frame after it keeps that
  // size, so the second buffer of the pair has to have been resized too. 3x2 then shrinks both
  // sides.
  const struct {
    int32_t width, height;  // 0: no resize before drawing
    Rgba colour;
  } frames[] = {{0, 0, kRed},    {0, 0, kGreen}, {0, 0, kBlue},
                {6, 10, kGreen}, {0, 0, kRed},   {3, 2, kBlue}};
  // The size carries over from frame to frame: entries with width 0 are checked against the last
  // size that was set.
  int32_t width = 8;
  int32_t height = 4;
  for (const auto& frame : frames) {
    if (frame.width > 0) {
      width = frame.width;
      height = frame.height;
      ASSERT_EQ(g3d_->ResizeBuffers(context, width, height), PP_OK);
    }
    Clear(context, frame.colour);
    ASSERT_EQ(SwapAndWait(context), PP_OK);
    const Picture picture = Presented(instance_);
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    EXPECT_TRUE(AllPixels(picture, frame.colour)) << width << "x" << height;
    EXPECT_EQ(bound(), 0) << "framebuffer 0 is still the module's";
  }

  GLuint own = 0;
  GLuint colour = 0;
  gl_->GenFramebuffers(context, 1, &own);
  gl_->GenRenderbuffers(context, 1, &colour);
  gl_->BindRenderbuffer(context, GL_RENDERBUFFER, colour);
  gl_->RenderbufferStorage(context, GL_RENDERBUFFER, GL_RGBA4, 3, 2);
  // Red goes into framebuffer 0 before the module's own framebuffer is bound, and the green clear
  // below goes into the renderbuffer. A swap that presented whatever is bound would therefore show
  // green.
  Clear(context, kRed);  // framebuffer 0
  gl_->BindFramebuffer(context, GL_FRAMEBUFFER, own);
  gl_->FramebufferRenderbuffer(context, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                               colour);
  ASSERT_EQ(gl_->CheckFramebufferStatus(context, GL_FRAMEBUFFER),
            static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  Clear(context, kGreen);
  ASSERT_EQ(SwapAndWait(context), PP_OK);
  EXPECT_TRUE(AllPixels(Presented(instance_), kRed)) << "framebuffer 0 is presented";
  EXPECT_EQ(bound(), static_cast<GLint>(own)) << "the module's framebuffer stays bound";
  gl_->BindFramebuffer(context, GL_FRAMEBUFFER, 0);
  // With framebuffer 0 bound again, the clear has to reach the buffer that the next swap presents,
  // even though the last swap was made with another framebuffer bound.
  Clear(context, kBlue);
  ASSERT_EQ(SwapAndWait(context), PP_OK);
  EXPECT_TRUE(AllPixels(Presented(instance_), kBlue));
  // GL keeps an error until it is read, so this one query at the end covers the whole run of
  // calls, including errors the swaps might have left behind.
  EXPECT_EQ(gl_->GetError(context), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlTest, PictureRowsRunTopDownAndTheModulesScissorDoesNotClipThePresent) {
  WF_SKIP_WITHOUT_PIXELS();
  const PP_Resource context = MakeContext(instance_, 8, 8);
  Clear(context, kRed);
  gl_->Enable(context, GL_SCISSOR_TEST);
  // GL counts y from the bottom, so y 4 and height 4 cover GL rows 4 to 7. Picture rows count from
  // the top: GL row 7 is picture row 0 and GL row 4 is picture row 3, so green belongs in rows 0
  // to 3 and red in rows 4 to 7.
  gl_->Scissor(context, 0, 4, 8, 4);  // GL's upper half
  Clear(context, kGreen);
  // The scissor is still on during the swap. If it cut the present, the red lower half would not
  // reach the picture.
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  const Picture picture = Presented(instance_);
  EXPECT_EQ(picture.At(3, 0), kGreen) << "row 0 is the top";
  EXPECT_EQ(picture.At(3, 3), kGreen);
  // Rows 3 and 4 lie on either side of the scissor's edge, so a shift by a single row would fail
  // here.
  EXPECT_EQ(picture.At(3, 4), kRed);
  EXPECT_EQ(picture.At(3, 7), kRed);
  EXPECT_EQ(gl_->IsEnabled(context, GL_SCISSOR_TEST), GL_TRUE)
      << "the module's state is left alone";
}

TEST_F(GlTest, DrawsWithAShaderProgramInTheInitialViewport) {
  WF_SKIP_WITHOUT_PIXELS();
  // This test never calls Viewport. The context is created without a size and then resized, so the
  // viewport has to match 16x8 by the time of the draw for the columns checked below to come out
  // right.
  const PP_Resource context = MakeContext(instance_, 16, 8);
  const GLuint program = gl_->CreateProgram(context);
  gl_->AttachShader(context, program,
                    Compile(context, GL_VERTEX_SHADER,
                            "attribute vec2 position;\n"
                            "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n"));
  gl_->AttachShader(context, program,
                    Compile(context, GL_FRAGMENT_SHADER,
                            "precision mediump float;\n"
                            "uniform vec4 colour;\n"
                            "void main() { gl_FragColor = colour; }\n"));
  gl_->LinkProgram(context, program);
  GLint linked = 0;
  gl_->GetProgramiv(context, program, GL_LINK_STATUS, &linked);
  ASSERT_EQ(linked, GL_TRUE);
  gl_->UseProgram(context, program);

  Clear(context, kRed);
  // The left half of the element, as a strip of two triangles.
  const GLfloat quad[] = {-1.f, -1.f, 0.f, -1.f, -1.f, 1.f, 0.f, 1.f};
  const GLint position = gl_->GetAttribLocation(context, program, "position");
  // GL gives -1 for an attribute it cannot find; the cast to GLuint below would turn that into a
  // huge index.
  ASSERT_GE(position, 0);
  gl_->EnableVertexAttribArray(context, static_cast<GLuint>(position));
  // No buffer is bound, so this pointer refers to the module's own memory, and quad has to stay
  // alive until DrawArrays has read it. Stride 0 means the pairs are tightly packed.
  gl_->VertexAttribPointer(context, static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, quad);
  gl_->Uniform4f(context, gl_->GetUniformLocation(context, program, "colour"), 0.f, 0.f, 1.f, 1.f);
  gl_->DrawArrays(context, GL_TRIANGLE_STRIP, 0, 4);
  EXPECT_EQ(gl_->GetError(context), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(SwapAndWait(context), PP_OK);

  const Picture picture = Presented(instance_);
  // Clip x 0 falls on pixel edge (0 + 1) / 2 * 16 = 8, so column 7 is the last blue one and column
  // 8 the first red one. The top and bottom rows show that the strip spans the full height.
  for (int32_t y : {0, 7}) {
    EXPECT_EQ(picture.At(0, y), kBlue);
    EXPECT_EQ(picture.At(7, y), kBlue);
    EXPECT_EQ(picture.At(8, y), kRed);
    EXPECT_EQ(picture.At(15, y), kRed);
  }
}

TEST_F(GlTest, TwoContextsKeepTheirOwnPictures) {
  WF_SKIP_WITHOUT_PIXELS();
  const PP_Instance other = NewInstance();
  const PP_Resource a = MakeContext(instance_, 10, 10);
  const PP_Resource b = MakeContext(other, 20, 5);
  // Interleaved: each call has to land in its own context.
  gl_->ClearColor(a, 1.f, 0.f, 0.f, 1.f);
  gl_->ClearColor(b, 0.f, 0.f, 1.f, 1.f);
  // Both clear colours are set before either clear. If the contexts shared that state, the later
  // blue would end up in the first picture as well.
  gl_->Clear(a, GL_COLOR_BUFFER_BIT);
  gl_->Clear(b, GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(SwapAndWait(a), PP_OK);
  EXPECT_EQ(SwapAndWait(b), PP_OK);
  EXPECT_TRUE(AllPixels(Presented(instance_), kRed));
  EXPECT_TRUE(AllPixels(Presented(other), kBlue));
  EXPECT_EQ(Presented(other).width, 20);

  Clear(a, kGreen);
  EXPECT_EQ(SwapAndWait(a), PP_OK);
  EXPECT_TRUE(AllPixels(Presented(instance_), kGreen));
  // Only the first context has drawn and swapped since the last check, so the other instance keeps
  // its blue picture and its count of 1.
  EXPECT_TRUE(AllPixels(Presented(other), kBlue));
  EXPECT_EQ(host_.CompletedSwapCount(instance_), 2);
  EXPECT_EQ(host_.CompletedSwapCount(other), 1);
}

TEST_F(GlTest, FramebufferZeroIsTheContextsOwnBuffer) {
  WF_SKIP_WITHOUT_PIXELS();
  const PP_Resource context = MakeContext(instance_, 8, 8);
  GLuint texture = 0;
  GLuint framebuffer = 0;
  gl_->GenTextures(context, 1, &texture);
  gl_->BindTexture(context, GL_TEXTURE_2D, texture);
  // A null pointer allocates the 8x8 storage without uploading pixels, which is enough to make the
  // framebuffer complete.
  gl_->TexImage2D(context, GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl_->GenFramebuffers(context, 1, &framebuffer);
  gl_->BindFramebuffer(context, GL_FRAMEBUFFER, framebuffer);
  gl_->FramebufferTexture2D(context, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                            0);
  EXPECT_EQ(gl_->CheckFramebufferStatus(context, GL_FRAMEBUFFER),
            static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  GLint bound = -1;
  gl_->GetIntegerv(context, GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(framebuffer));
  Clear(context, kGreen);  // into the texture

  gl_->BindFramebuffer(context, GL_FRAMEBUFFER, 0);
  gl_->GetIntegerv(context, GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0) << "the module sees its default framebuffer as 0";
  EXPECT_EQ(gl_->CheckFramebufferStatus(context, GL_FRAMEBUFFER),
            static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  // The texture holds green, so red in the read below can only come from framebuffer 0.
  Clear(context, kRed);
  uint8_t pixel[4] = {};
  // Reads the drawn buffer before it is swapped. A single RGBA pixel is 4 bytes, so the default
  // pack alignment of 4 adds no padding to the array.
  gl_->ReadPixels(context, 2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ((Rgba{pixel[0], pixel[1], pixel[2], pixel[3]}), kRed);
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  EXPECT_TRUE(AllPixels(Presented(instance_), kRed));

  // Deleting the bound framebuffer falls back to the default one, as in GL.
  gl_->BindFramebuffer(context, GL_FRAMEBUFFER, framebuffer);
  gl_->DeleteFramebuffers(context, 1, &framebuffer);
  // No BindFramebuffer(0) comes before this clear. Blue reaches the presented picture only if the
  // delete itself restored the default binding.
  Clear(context, kBlue);
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  EXPECT_TRUE(AllPixels(Presented(instance_), kBlue));
}

TEST_F(GlTest, ASwapWhilePendingFailsThroughItsCallback) {
  const PP_Resource context = MakeContext(instance_, 4, 4);
  SwapWait first;
  SwapWait second;
  EXPECT_EQ(g3d_->SwapBuffers(context, first.Callback()), PP_OK_COMPLETIONPENDING);
  // The second swap is refused, but its callback is a required one, so the call still reports
  // pending and the error arrives through the callback.
  EXPECT_EQ(g3d_->SwapBuffers(context, second.Callback()), PP_OK_COMPLETIONPENDING);
  EXPECT_TRUE(host_.SwapPending(instance_));
  ASSERT_TRUE(host_.RunUntil([&] { return first.done && second.done; }, 5s));
  EXPECT_EQ(first.result, PP_OK);
  EXPECT_EQ(second.result, PP_ERROR_INPROGRESS);
  // Both are done by now, so a sum of 2 means that each callback ran exactly once.
  EXPECT_EQ(first.runs + second.runs, 2);
  const std::vector<wfhost::ConsoleEntry> console = host_.ConsoleEntries();
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0].level, PP_LOGLEVEL_ERROR);
  EXPECT_EQ(console[0].instance, instance_);
  EXPECT_THAT(console[0].text, HasSubstr("pending"));
  // The refused swap does not count as completed.
  EXPECT_EQ(host_.CompletedSwapCount(instance_), 1);
}

TEST_F(GlTest, ManualAndDelayedSwapCompletion) {
  const PP_Resource context = MakeContext(instance_, 4, 4);
  host_.SetManualSwapCompletion(true);
  SwapWait manual;
  EXPECT_EQ(g3d_->SwapBuffers(context, manual.Callback()), PP_OK_COMPLETIONPENDING);
  // Gives an automatic completion time to show itself; in manual mode the swap has to be still
  // pending afterwards.
  host_.RunFor(30ms);
  EXPECT_FALSE(manual.done);
  EXPECT_TRUE(host_.SwapPending(instance_));
  EXPECT_TRUE(host_.CompletePendingSwap(instance_));
  // The first call released the swap, so a second finds nothing to release, even before the loop
  // has run again to deliver the callback.
  EXPECT_FALSE(host_.CompletePendingSwap(instance_)) << "already on its way";
  host_.RunUntilIdle();
  EXPECT_TRUE(manual.done);
  EXPECT_EQ(manual.result, PP_OK);
  EXPECT_FALSE(host_.SwapPending(instance_));

  host_.SetManualSwapCompletion(false);
  host_.SetSwapCompletionDelay(80ms);
  SwapWait delayed;
  // Taken before the swap starts, so the time measured at the end includes the full delay.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(g3d_->SwapBuffers(context, delayed.Callback()), PP_OK_COMPLETIONPENDING);
  // The loop counts as idle while the delay is still running, so this returns with the callback
  // outstanding. Waiting for a delayed swap takes RunUntil.
  host_.RunUntilIdle();
  EXPECT_FALSE(delayed.done);
  ASSERT_TRUE(host_.RunUntil([&] { return delayed.done; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
  EXPECT_EQ(host_.CompletedSwapCount(instance_), 2);
}

TEST_F(GlTest, BadArgumentsAndCallbackKinds) {
  const PP_Resource context = MakeContext(instance_, 4, 4);
  EXPECT_EQ(g3d_->ResizeBuffers(context, -1, 4), PP_ERROR_BADARGUMENT);
  EXPECT_EQ(g3d_->ResizeBuffers(context, 4, -1), PP_ERROR_BADARGUMENT);
  // Zero is a valid size, unlike a negative one. The context keeps it for the swap at the end of
  // the test.
  EXPECT_EQ(g3d_->ResizeBuffers(context, 0, 0), PP_OK);
  EXPECT_EQ(host_.ContextSize(context).width, 0);
  // The two refused resizes reported their error in the return value only; the context itself
  // stays without one.
  EXPECT_EQ(g3d_->GetError(context), PP_OK);
  EXPECT_EQ(g3d_->GetError(4242), PP_ERROR_BADRESOURCE);

  SwapWait required;
  // The same bad id is tried with two kinds of callback. A required one gets pending now and
  // PP_ERROR_BADRESOURCE later through the callback; an optional one gets the error straight from
  // the call, and its callback stays unused.
  EXPECT_EQ(g3d_->SwapBuffers(4242, required.Callback()), PP_OK_COMPLETIONPENDING);
  SwapWait optional;
  PP_CompletionCallback optional_callback = optional.Callback();
  optional_callback.flags = PP_COMPLETIONCALLBACK_FLAG_OPTIONAL;
  EXPECT_EQ(g3d_->SwapBuffers(4242, optional_callback), PP_ERROR_BADRESOURCE);
  // Blocking would stop the main thread, whose loop delivers completions, so the call is refused
  // although the context is good.
  EXPECT_EQ(g3d_->SwapBuffers(context, PP_BlockUntilComplete()), PP_ERROR_BLOCKS_MAIN_THREAD);
  host_.RunUntilIdle();
  EXPECT_TRUE(required.done);
  EXPECT_EQ(required.result, PP_ERROR_BADRESOURCE);
  EXPECT_FALSE(optional.done) << "an optional callback that completed at once never runs";

  // A swap with no size presents nothing but still completes.
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  // Presented also expects a picture to exist, so a swap without a size leaves an empty picture
  // rather than none.
  EXPECT_TRUE(Presented(instance_).empty());
}

TEST_F(GlTest, CallsOnContextZeroOrADeadContextAreIgnored) {
  const PP_Resource context = g3d_->Create(instance_, 0, nullptr);
  core_->ReleaseResource(context);  // gone at once: nothing bound it
  EXPECT_TRUE(host_.LiveContexts().empty());
  // Three kinds of bad id: the null resource, one that was valid until its release, and one that
  // was not handed out here.
  for (PP_Resource bad : {PP_Resource{0}, context, PP_Resource{4242}}) {
    gl_->ClearColor(bad, 1.f, 1.f, 1.f, 1.f);
    gl_->Clear(bad, GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl_->GetError(bad), 0u);
    EXPECT_EQ(gl_->CreateShader(bad, GL_VERTEX_SHADER), 0u);
    EXPECT_EQ(gl_->CreateProgram(bad), 0u);
    EXPECT_EQ(gl_->IsEnabled(bad, GL_BLEND), 0);
    EXPECT_EQ(gl_->CheckFramebufferStatus(bad, GL_FRAMEBUFFER), 0u);
    EXPECT_EQ(gl_->GetString(bad, GL_VERSION), nullptr);
    // An ignored call returns 0 here, not the -1 that GL uses for a uniform it cannot find.
    EXPECT_EQ(gl_->GetUniformLocation(bad, 1, "x"), 0);
  }
  // A bad context on the right thread is not a thread violation; the two are kept apart.
  EXPECT_EQ(host_.ThreadViolationCount(), 0);
  EXPECT_EQ(host_.LiveResourceCount(), 0);
}

TEST_F(GlTest, CallsOffTheMainThreadAreRefusedAndCounted) {
  const PP_Resource context = MakeContext(instance_, 4, 4);
  Clear(context, kRed);
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  EXPECT_EQ(host_.ThreadViolationCount(), 0);
  Clear(context, kRed);  // the buffer after a swap holds no picture until drawn

  // Both start values differ from what is expected below, so a call that was not made cannot pass
  // for a refused one.
  GLenum error = 12345;
  int32_t swap = 0;
  std::thread engine_thread([&] {
    gl_->ClearColor(context, 0.f, 1.f, 0.f, 1.f);
    gl_->Clear(context, GL_COLOR_BUFFER_BIT);
    error = gl_->GetError(context);
    // Done writes through user_data, which is null here, so a refused swap must not run this
    // callback.
    swap = g3d_->SwapBuffers(context, PP_MakeCompletionCallback(&SwapWait::Done, nullptr));
  });
  // The join has to come before the checks: it makes the other thread's writes to error and swap
  // visible here.
  engine_thread.join();
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(swap, PP_ERROR_WRONG_THREAD);
  EXPECT_EQ(host_.ThreadViolationCount(), 4);
  // Refused calls are listed in call order. GL entries appear by bare name, while the swap carries
  // its interface's name in front.
  EXPECT_THAT(host_.ThreadViolations(),
              ElementsAre("ClearColor", "Clear", "GetError", "PPB_Graphics3D.SwapBuffers"));
  // Succeeds only if the refused swap left nothing pending on the context.
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  if (wfhost::PixelsAvailable()) {
    EXPECT_TRUE(AllPixels(Presented(instance_), kRed)) << "nothing from the other thread was drawn";
  }
}

TEST_F(GlTest, RecordsCallsAndTracksTextureState) {
  const PP_Resource context = MakeContext(instance_, 4, 4);
  // 4 is GL's initial unpack alignment. It is known before recording starts, so the tracking does
  // not depend on recording.
  EXPECT_EQ(host_.UnpackAlignment(context), 4);
  host_.SetGlRecording(true);
  GLuint texture = 0;
  gl_->GenTextures(context, 1, &texture);
  gl_->BindTexture(context, GL_TEXTURE_2D, texture);
  gl_->PixelStorei(context, GL_UNPACK_ALIGNMENT, 1);
  gl_->TexImage2D(context, GL_TEXTURE_2D, 0, GL_LUMINANCE, 7, 3, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                  nullptr);
  const uint8_t row[7] = {};
  // The update fits the 7x3 image: columns 1 to 5 of 7, and row 2, the last of 3.
  gl_->TexSubImage2D(context, GL_TEXTURE_2D, 0, 1, 2, 5, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, row);
  // No program is in use, so this sets nothing in GL; it is here for its recorded arguments.
  gl_->Uniform1f(context, 3, 0.5f);
  host_.SetGlRecording(false);
  gl_->Flush(context);  // not recorded

  // Switching the recording off keeps the calls already recorded.
  const std::vector<wfhost::GlCall> calls = host_.GlCalls();
  std::vector<std::string> names;
  for (const wfhost::GlCall& call : calls) names.push_back(call.name);
  EXPECT_THAT(names, ElementsAre("GenTextures", "BindTexture", "PixelStorei", "TexImage2D",
                                 "TexSubImage2D", "Uniform1f"));
  for (const wfhost::GlCall& call : calls) EXPECT_EQ(call.context, context);
  // The checks above do not stop the test, so this one guards the indexing below against a short
  // list.
  ASSERT_EQ(calls.size(), 6u);
  // The arguments leave out the context, which each record holds in its own field. The null pixel
  // pointer is recorded as 0.
  EXPECT_THAT(calls[3].args, ElementsAre(GL_TEXTURE_2D, 0, GL_LUMINANCE, 7, 3, 0, GL_LUMINANCE,
                                         GL_UNSIGNED_BYTE, 0));
  EXPECT_EQ(calls[4].args.size(), 9u);
  EXPECT_EQ(calls[4].IntArg(3), 2) << "yoffset";
  EXPECT_EQ(calls[4].IntArg(4), 5) << "width";
  // Arguments are stored as doubles, so a pointer is recorded as its address converted to double.
  EXPECT_EQ(calls[4].args[8], static_cast<double>(reinterpret_cast<uintptr_t>(row)));
  EXPECT_THAT(calls[5].args, ElementsAre(3, 0.5));

  EXPECT_EQ(host_.UnpackAlignment(context), 1);
  const std::optional<wfhost::TextureImage> image = host_.TextureImageOf(context, texture);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 7);
  EXPECT_EQ(image->height, 3);
  EXPECT_EQ(image->format, static_cast<uint32_t>(GL_LUMINANCE));
  EXPECT_THAT(host_.LiveTextures(context), ElementsAre(texture));
  // Recording is off by now, yet the delete still has to drop the texture from the tracked state.
  gl_->DeleteTextures(context, 1, &texture);
  EXPECT_TRUE(host_.LiveTextures(context).empty());
  EXPECT_FALSE(host_.TextureImageOf(context, texture).has_value());
}

TEST_F(GlTest, RecordsShaderTextAndUniformNames) {
  const PP_Resource context = MakeContext(instance_, 4, 4);
  host_.SetGlRecording(true);
  const GLuint program = gl_->CreateProgram(context);
  Compile(context, GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }");
  // The program is never linked, so the location returned means nothing; only the recorded name is
  // checked.
  gl_->GetUniformLocation(context, program, "yTexture");
  std::string shader_text;
  std::string uniform;
  for (const wfhost::GlCall& call : host_.GlCalls()) {
    if (call.name == "ShaderSource") shader_text = call.text;
    if (call.name == "GetUniformLocation") uniform = call.text;
  }
  EXPECT_EQ(shader_text, "void main() { gl_FragColor = vec4(1.0); }");
  EXPECT_EQ(uniform, "yTexture");
}

TEST_F(GlTest, ALostContextFailsItsSwapsAndTellsTheModule) {
  const PP_Resource context = MakeContext(instance_, 4, 4);
  // Manual completion keeps the swap pending, so the loss below meets one that is still in flight.
  host_.SetManualSwapCompletion(true);
  SwapWait pending;
  EXPECT_EQ(g3d_->SwapBuffers(context, pending.Callback()), PP_OK_COMPLETIONPENDING);
  EXPECT_TRUE(host_.LoseContext(instance_));
  // Checked before the loop runs again, so the module has to be told from within LoseContext.
  EXPECT_EQ(wftest::ScratchCounts().contexts_lost, 1);
  EXPECT_TRUE(host_.IsContextLost(context));
  // CompletePendingSwap is not called, although completion is manual: the loss itself releases the
  // pending swap with its error.
  host_.RunUntilIdle();
  EXPECT_TRUE(pending.done);
  EXPECT_EQ(pending.result, PP_ERROR_CONTEXT_LOST);

  EXPECT_EQ(g3d_->GetError(context), PP_ERROR_CONTEXT_LOST);
  EXPECT_EQ(gl_->CreateShader(context, GL_VERTEX_SHADER), 0u) << "GL on a lost context is ignored";
  SwapWait after;
  // A swap started after the loss keeps to the same callback rules: pending now, the error later,
  // and no wait for manual completion.
  EXPECT_EQ(g3d_->SwapBuffers(context, after.Callback()), PP_OK_COMPLETIONPENDING);
  host_.RunUntilIdle();
  EXPECT_EQ(after.result, PP_ERROR_CONTEXT_LOST);
  EXPECT_EQ(host_.CompletedSwapCount(instance_), 0);

  const PP_Instance unbound = NewInstance();
  EXPECT_FALSE(host_.LoseContext(unbound)) << "nothing bound, nothing to lose";
}

TEST_F(GlTest, BindGraphicsRules) {
  const PP_Instance other = NewInstance();
  const PP_Resource mine = g3d_->Create(instance_, 0, nullptr);
  const PP_Resource theirs = g3d_->Create(other, 0, nullptr);
  ASSERT_NE(mine, 0);
  ASSERT_NE(theirs, 0);
  EXPECT_EQ(instance_iface_->BindGraphics(instance_, theirs), PP_FALSE)
      << "made for another instance";
  EXPECT_EQ(instance_iface_->BindGraphics(instance_, mine), PP_TRUE);
  EXPECT_EQ(instance_iface_->BindGraphics(instance_, mine), PP_TRUE)
      << "binding again changes nothing";
  EXPECT_EQ(host_.BoundContext(instance_), mine);
  EXPECT_EQ(instance_iface_->IsFullFrame(instance_), PP_FALSE);

  core_->ReleaseResource(mine);
  EXPECT_EQ(g3d_->IsGraphics3D(mine), PP_TRUE) << "the binding holds its own reference";
  // Binding 0 unbinds and reports success. The test has already released its own reference, so the
  // context goes away with the binding.
  EXPECT_EQ(instance_iface_->BindGraphics(instance_, 0), PP_TRUE);
  EXPECT_EQ(host_.BoundContext(instance_), 0);
  EXPECT_EQ(g3d_->IsGraphics3D(mine), PP_FALSE) << "unbinding dropped the last reference";

  host_.SetFailBindGraphics(true);
  EXPECT_EQ(instance_iface_->BindGraphics(other, theirs), PP_FALSE);
  host_.SetFailBindGraphics(false);
  // The refused bind left the context usable, so the same call succeeds once the knob is off.
  EXPECT_EQ(instance_iface_->BindGraphics(other, theirs), PP_TRUE);
  // From here on only the binding keeps this context alive, so a live count of 0 after
  // DestroyInstance shows that the instance let go of it.
  core_->ReleaseResource(theirs);
  host_.DestroyInstance(other);
  EXPECT_EQ(host_.LiveResourceCount(), 0) << "destroying the instance unbound its context";
  EXPECT_TRUE(host_.LiveContexts().empty());

  host_.SetFailContextCreation(true);
  EXPECT_EQ(g3d_->Create(instance_, 0, nullptr), 0);
}

TEST_F(GlTest, CapturesEveryCompletedSwapWhenAsked) {
  const PP_Resource context = MakeContext(instance_, 6, 6);
  host_.SetPictureCapture(instance_, true);
  Clear(context, kRed);
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  Clear(context, kGreen);
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  // Capture is decided swap by swap: the blue one below completes but is not kept.
  host_.SetPictureCapture(instance_, false);
  Clear(context, kBlue);
  EXPECT_EQ(SwapAndWait(context), PP_OK);

  const std::vector<Picture> pictures = host_.TakeCapturedPictures(instance_);
  ASSERT_EQ(pictures.size(), 2u);
  if (wfhost::PixelsAvailable()) {  // the recorder captures empty pictures
    EXPECT_TRUE(AllPixels(pictures[0], kRed));
    EXPECT_TRUE(AllPixels(pictures[1], kGreen));
  }
  // One readback for each captured swap. The third swap adds none, and this holds without real
  // pixels too.
  EXPECT_EQ(host_.PixelReadbackCount(), 2);
  // Taking the pictures hands them over, so a second call finds the list empty.
  EXPECT_TRUE(host_.TakeCapturedPictures(instance_).empty());
}

TEST_F(GlTest, ResizeKeepsThePresentedPictureUntilTheNextSwap) {
  WF_SKIP_WITHOUT_PIXELS();
  // The list holds pairs of attribute and value and has to end with PP_GRAPHICS3DATTRIB_NONE.
  // MakeContext is not used here because it would set the size through ResizeBuffers.
  const int32_t attributes[] = {PP_GRAPHICS3DATTRIB_WIDTH,      16, PP_GRAPHICS3DATTRIB_HEIGHT, 16,
                                PP_GRAPHICS3DATTRIB_DEPTH_SIZE, 24, PP_GRAPHICS3DATTRIB_NONE};
  const PP_Resource context = g3d_->Create(instance_, 0, attributes);
  ASSERT_NE(context, 0);
  EXPECT_EQ(host_.ContextSize(context).width, 16) << "a size given at creation counts";
  ASSERT_EQ(instance_iface_->BindGraphics(instance_, context), PP_TRUE);
  core_->ReleaseResource(context);
  Clear(context, kRed);
  EXPECT_EQ(SwapAndWait(context), PP_OK);

  EXPECT_EQ(g3d_->ResizeBuffers(context, 32, 8), PP_OK);
  // The drawing buffers are 32x8 by now, but the picture on show still has the old size and
  // colour.
  Picture old = Presented(instance_);
  EXPECT_EQ(old.width, 16);
  EXPECT_TRUE(AllPixels(old, kRed));
  // A clear is not limited by the viewport, so the blue picture below does not depend on this
  // call.
  gl_->Viewport(context, 0, 0, 32, 8);
  Clear(context, kBlue);
  EXPECT_EQ(SwapAndWait(context), PP_OK);
  const Picture now = Presented(instance_);
  EXPECT_EQ(now.width, 32);
  EXPECT_EQ(now.height, 8);
  EXPECT_TRUE(AllPixels(now, kBlue));
}

}  // namespace
