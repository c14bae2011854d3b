// VideoRenderer: lifetime, the view's size, the 3D context, taking frames over, drawing,
// buffer swaps and context loss. The hand-off is in video_renderer_handoff.cc, the shader
// program in video_renderer_program.cc.
#include "render/video_renderer.h"

#include <cstddef>
#include <new>
#include <utility>

#include "logging/logging.h"
#include "module/main_thread.h"
#include "ppapi/c/pp_graphics_3d.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/instance_handle.h"
#include "ppapi/cpp/module.h"
#include "ppapi/gles2/gl2ext_ppapi.h"
#include "ppapi/gles2/gles2.h"

namespace corvale {
namespace {

// Colour depth only: no alpha, depth, stencil or multisampling. The buffers get their size
// from ResizeBuffers. One name and value a line.
// clang-format off
const int32_t kGraphicsAttributes[] = {
    PP_GRAPHICS3DATTRIB_ALPHA_SIZE,     0,
    PP_GRAPHICS3DATTRIB_BLUE_SIZE,      8,
    PP_GRAPHICS3DATTRIB_GREEN_SIZE,     8,
    PP_GRAPHICS3DATTRIB_RED_SIZE,       8,
    PP_GRAPHICS3DATTRIB_DEPTH_SIZE,     0,
    PP_GRAPHICS3DATTRIB_STENCIL_SIZE,   0,
    PP_GRAPHICS3DATTRIB_SAMPLES,        0,
    PP_GRAPHICS3DATTRIB_SAMPLE_BUFFERS, 0,
    PP_GRAPHICS3DATTRIB_NONE,
};
// clang-format on

}  // namespace

void VideoRenderer::MainThreadDelete::DeleteOnMainThread(void* renderer, int32_t /*result*/) {
  WF_DCHECK_MAIN_THREAD();
  delete static_cast<VideoRenderer*>(renderer);
}

void VideoRenderer::MainThreadDelete::operator()(VideoRenderer* renderer) const {
  pp::Module* module = pp::Module::Get();
  if (!module || !module->core() || module->core()->IsMainThread()) {
    delete renderer;
    return;
  }
  // The renderer frees browser graphics resources and ends its callback factory, both of
  // which belong to the main thread.
  module->core()->CallOnMainThread(0, pp::CompletionCallback(&DeleteOnMainThread, renderer), 0);
}

std::shared_ptr<VideoRenderer> VideoRenderer::Create(pp::Instance* instance, FailureSink failures) {
  return CreateWithShaders(instance, ShaderSources(), std::move(failures));
}

std::shared_ptr<VideoRenderer> VideoRenderer::CreateWithShaders(pp::Instance* instance,
                                                                const ShaderSources& shaders,
                                                                FailureSink failures) {
  WF_DCHECK_MAIN_THREAD();
  return std::shared_ptr<VideoRenderer>(new VideoRenderer(instance, shaders, std::move(failures)),
                                        MainThreadDelete());
}

VideoRenderer::VideoRenderer(pp::Instance* instance, const ShaderSources& shaders,
                             FailureSink failures)
    : pp::Graphics3DClient(instance),
      instance_(instance),
      shaders_(shaders),
      callbackFactory_(std::in_place, this) {
  SetFailureSink(std::move(failures));
  pp::Module* module = pp::Module::Get();
  glAvailable_ = module && glInitializePPAPI(module->get_browser_interface()) == GL_TRUE;
  if (!glAvailable_) {
    LogError("initialize GL PPAPI failed!");
    Fail("initializeGL", -1, "initialize GL PPAPI failed!");
  }
}

void VideoRenderer::SetFailureSink(FailureSink failures) {
  WF_DCHECK_MAIN_THREAD();
  failures_ = std::move(failures);
  reportFailures_.store(static_cast<bool>(failures_));
}

void VideoRenderer::Fail(const char* operation, int status, const char* description) {
  WF_DCHECK_MAIN_THREAD();
  if (failures_) {
    failures_(operation, status, description);
  }
}

VideoRenderer::~VideoRenderer() {
  WF_DCHECK_MAIN_THREAD();
  // In this order, whatever the members' order.
  // 1. The held frames go back to the engine: local, then remote.
  for (VideoStream& stream : streams_) {
    stream.ReleaseHeldFrame();
  }
  // 2. The program, in its own 3D context.
  if (program_ != 0 && MakeGraphicsCurrent()) {
    glDeleteProgram(program_);
  }
  // 3. Callbacks still queued become no-ops; the copies waiting for them go back with them.
  callbackFactory_.reset();
  for (VideoStream& stream : streams_) {
    stream.backlog().ReleaseAll();
  }
  // 4. The 3D context, and the textures with it.
  ReplaceGraphics(nullptr);
  // 5. contextMutex_ has nothing to give back: no other thread can reach the renderer now.
  // 6. The stored render contexts: remote, then local.
  renderContexts_[IndexOf(REMOTE_STREAM)].reset();
  renderContexts_[IndexOf(LOCAL_STREAM)].reset();
  // 7. The Graphics3DClient base unregisters the renderer from its instance.
}

void VideoRenderer::SetPositionSize(int32_t width, int32_t height, float scale) {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("VideoRenderer::SetPositionSize() called.");
  LogVerbose("width: (%d). height: (%d). scale: (%f)", width, height, static_cast<double>(scale));
  if (width == 0 || height == 0) {
    return;
  }
  if (width == viewWidth_ && height == viewHeight_) {
    return;  // a change of the scale alone is not taken in
  }
  deviceScale_ = scale;
  viewWidth_ = width < 0 ? 0 : width;
  viewHeight_ = height < 0 ? 0 : height;
  // The pictures follow the new view size with each stream's next frame.
  for (VideoStream& stream : streams_) {
    stream.MarkDirty();
  }

  const bool gl = MakeGraphicsCurrent();
  if (gl && !graphics_) {
    InitGL();
    if (graphics_) {
      // Textures made while no 3D context existed name nothing: make them in the new one.
      CreateTextures();
    }
  }
  const int32_t bufferWidth = ToDevicePixels(width, scale);
  const int32_t bufferHeight = ToDevicePixels(height, scale);
  if (graphics_) {
    // Sizes of zero or more are accepted; there is nothing to do about a refusal.
    static_cast<void>(graphics_->ResizeBuffers(bufferWidth, bufferHeight));
  }
  if (gl) {
    glViewport(0, 0, bufferWidth, bufferHeight);
  }

  // The one lock held across an engine call: an engine thread's SetRenderContext must not
  // replace (and free) a render context while its observer is told. The engine's sizeChanged must
  // therefore not wait for a thread that may be inside createRenderInstance.
  pp::AutoLock lock(contextMutex_);
  for (const std::unique_ptr<engine::VideoRenderContext>& renderContext : renderContexts_) {
    if (renderContext && renderContext->sizeObserver) {  // local, then remote
      renderContext->sizeObserver->sizeChanged(viewWidth_, viewHeight_ / 2);
    }
  }
}

bool VideoRenderer::MakeGraphicsCurrent() {
  if (!glAvailable_) {
    return false;
  }
  glSetCurrentContextPPAPI(graphics_ ? graphics_->pp_resource() : 0);
  return true;
}

void VideoRenderer::InitGL() {
  LogVerbose("VideoRenderer::InitGL() called.");
  if (!glAvailable_) {
    return;  // no GL interface: no 3D context is made, nothing could draw into it
  }
  swapPending_ = false;
  ++graphicsGeneration_;  // a swap still pending on the old 3D context ends with it
  // The new 3D context is made before the old one ends.
  ReplaceGraphics(
      std::make_unique<pp::Graphics3D>(pp::InstanceHandle(instance_), kGraphicsAttributes));
  glSetCurrentContextPPAPI(graphics_->pp_resource());
  SetUploadPixelStore();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Binding the null resource of a context the host did not make succeeds (it unbinds
  // whatever was bound), but there is no context to draw into: a failure all the same.
  const bool made = !graphics_->is_null();
  if (instance_->BindGraphics(*graphics_) && made) {
    BuildShaderProgram();
  } else {
    LogError("Unable to bind 3D context.");
    Fail(made ? "bindGraphics" : "graphics3d", -1, "Unable to bind 3D context.");
    ReplaceGraphics(nullptr);
    glSetCurrentContextPPAPI(0);
  }
}

void VideoRenderer::ReplaceGraphics(std::unique_ptr<pp::Graphics3D> next) {
  std::unique_ptr<pp::Graphics3D> previous = std::move(graphics_);
  graphics_ = std::move(next);
  previous.reset();
  // Textures made in the ended 3D context died with it: their names mean nothing (or another
  // texture) in the next one, so they are forgotten, not deleted.
  for (VideoStream& stream : streams_) {
    stream.ForgetTextures();
  }
}

void VideoRenderer::CreateTextures() {
  for (VideoStream& stream : streams_) {
    stream.CreateTextures();
  }
}

void VideoRenderer::SetUploadPixelStore() {
  // Plane rows are packed one byte per sample: GL's default alignment of four would read a
  // 641-wide plane 644 bytes per row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void VideoRenderer::FrameDelivered(int32_t /*result*/, StreamIndex index) {
  WF_DCHECK_MAIN_THREAD();
  VideoStream& stream = StreamOf(index);
  FrameBacklog::Taken taken = stream.backlog().Take();
  if (taken.releasedToReport > 0) {
    LogWarning(
        "VideoRenderer: the main thread fell behind; the %u oldest waiting frames of the "
        "%s stream were released (at most %u wait).",
        taken.releasedToReport, StreamName(index),
        static_cast<unsigned>(FrameBacklog::kMaxWaiting));
  }
  if (!taken.frame.frame) {
    return;  // not reached: each waiting copy has one callback, which takes it
  }
  const bool gl = MakeGraphicsCurrent();
  stream.TakeOver(std::move(taken.frame), viewWidth_, viewHeight_, gl);

  // One swap in flight: what arrives meanwhile, of either stream, is drawn by the Render
  // that follows it. With none in flight a frame of either stream draws at once, so that
  // neither stream waits for the other.
  if (swapPending_) {
    redrawPending_ = true;
    return;
  }
  Render();
}

void VideoRenderer::Render() {
  if (!graphics_) {
    return;
  }
  // Called only from main-thread entries that made the 3D context current already.
  swapPending_ = true;
  redrawPending_ = false;
  glClear(GL_COLOR_BUFFER_BIT);
  for (const VideoStream& stream : streams_) {
    if (stream.hasTextures()) {
      stream.Draw(program_);
    }
  }
  // A failed swap is not reported; its completion ends the swap all the same.
  static_cast<void>(graphics_->SwapBuffers(
      callbackFactory_->NewCallback(&VideoRenderer::BuffersSwapped, graphicsGeneration_)));
}

void VideoRenderer::BuffersSwapped(int32_t /*result*/, uint32_t generation) {
  WF_DCHECK_MAIN_THREAD();
  if (generation != graphicsGeneration_) {
    return;  // InitGL already ended that swap; the new 3D context may have one of its own
  }
  swapPending_ = false;
  if (redrawPending_ && MakeGraphicsCurrent()) {
    Render();
  }
}

void VideoRenderer::Graphics3DContextLost() {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("VideoRenderer::Graphics3DContextLost() called.");
  if (!MakeGraphicsCurrent()) {
    return;
  }
  InitGL();
  const int32_t width = ToDevicePixels(viewWidth_, deviceScale_);
  const int32_t height = ToDevicePixels(viewHeight_, deviceScale_);
  if (graphics_) {
    // Sizes of zero or more are accepted; there is nothing to do about a refusal.
    static_cast<void>(graphics_->ResizeBuffers(width, height));
  }
  glViewport(0, 0, width, height);
  CreateTextures();
  Render();
}

}  // namespace corvale
