// VideoRenderer: the hand-off between the engine's threads and the main thread. The engine
// side copies what it must and posts the rest with CallOnMainThread through
// callbackFactory_; the main-thread side runs as those callbacks, and not at all once the
// renderer is gone.
#include <new>
#include <utility>

#include "logging/logging.h"
#include "module/main_thread.h"
#include "render/video_renderer.h"
#include "ppapi/cpp/module.h"

namespace corvale {
namespace {

// No delay, completion result 0. The host queues it; its result is nothing to act on.
void PostToMainThread(const pp::CompletionCallback& callback) {
  if (pp::Module* module = pp::Module::Get()) {
    module->core()->CallOnMainThread(0, callback, 0);
  }
}

}  // namespace

// ---- Any thread ----

bool VideoRenderer::SetRenderContext(StreamIndex stream,
                                     const korsu::media::VideoRenderContext& context) noexcept {
  // Copied before the lock; the old copy is freed after it.
  std::unique_ptr<korsu::media::VideoRenderContext> copy(
      new (std::nothrow) korsu::media::VideoRenderContext(context));
  if (!copy) {
    return false;
  }
  {
    pp::AutoLock lock(contextMutex_);
    copy.swap(contexts_[IndexOf(stream)]);
  }
  return true;
}

int VideoRenderer::AttachProxy(StreamIndex stream) {
  // Logged before the factory's lock is taken: the two locks are never held together.
  LogVerbose("VideoRenderer::AttachProxy() called.");
  PostToMainThread(callbackFactory_.NewCallback(&VideoRenderer::ProxyAttached, stream));
  return 0;
}

void VideoRenderer::DetachProxy(StreamIndex stream) {
  LogVerbose("VideoRenderer::DetachProxy() called.");
  PostToMainThread(callbackFactory_.NewCallback(&VideoRenderer::ProxyDetached, stream));
}

int VideoRenderer::DeliverFrame(StreamIndex stream, int rotation, bool mirrored,
                                korsu::media::IVideoFrame* frame) {
  korsu::media::IVideoFrame* copy = nullptr;
  // A null frame from the engine has nothing to copy: it fails as a copy does.
  if (frame == nullptr || frame->copyFrame(&copy) < 0) {
    LogError("Copy video frame failed.");
    return -1;  // nothing posted; the lent frame stays the engine's
  }
  DeliveredFrame delivered;
  delivered.frame.reset(copy);
  delivered.rotation = rotation;
  delivered.mirrored = mirrored;
  // The copy now waits in the stream's backlog, which gives it back if no callback takes it.
  // When the main thread is behind, the oldest waiting copy makes room (it ends with
  // `pushed`, outside the backlog's lock) and the posted callbacks take the newer ones.
  const FrameBacklog::Pushed pushed = StreamOf(stream).backlog().Push(std::move(delivered));
  if (pushed.post) {
    PostToMainThread(callbackFactory_.NewCallback(&VideoRenderer::FrameDelivered, stream));
  }
  return 0;
}

// ---- Main thread ----

void VideoRenderer::ProxyAttached(int32_t /*result*/, StreamIndex stream) {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("VideoRenderer::ProxyAttached() called.");
  if (MakeContextCurrent()) {
    StreamOf(stream).CreateTextures();  // nothing while the stream's size is still unknown
  }
  StreamOf(stream).MarkDirty();
}

void VideoRenderer::ProxyDetached(int32_t /*result*/, StreamIndex stream) {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("VideoRenderer::ProxyDetached() called.");
  const bool gl = MakeContextCurrent();
  StreamOf(stream).DeleteTextures(gl);
}

}  // namespace corvale
