// VideoRenderer: the hand-off between the engine's threads and the main thread. The engine
// side copies what it must and posts the rest with CallOnMainThread through
// callbackFactory_; the main-thread side runs as those callbacks, and not at all once the
// renderer is gone.
#include <atomic>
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
                                     const engine::VideoRenderContext& context) noexcept {
  // Copied before the lock; the old copy is freed after it.
  std::unique_ptr<engine::VideoRenderContext> copy(new (std::nothrow)
                                                       engine::VideoRenderContext(context));
  if (!copy) {
    return false;
  }
  {
    pp::AutoLock lock(contextMutex_);
    copy.swap(renderContexts_[IndexOf(stream)]);
  }
  return true;
}

int VideoRenderer::AttachProxy(StreamIndex stream) {
  // Logged before the factory's lock is taken: the two locks are never held together.
  LogVerbose("VideoRenderer::AttachProxy() called.");
  PostToMainThread(callbackFactory_->NewCallback(&VideoRenderer::ProxyAttached, stream));
  return 0;
}

void VideoRenderer::DetachProxy(StreamIndex stream) {
  LogVerbose("VideoRenderer::DetachProxy() called.");
  PostToMainThread(callbackFactory_->NewCallback(&VideoRenderer::ProxyDetached, stream));
}

int VideoRenderer::DeliverFrame(StreamIndex stream, int rotation, bool mirrored,
                                engine::IVideoFrame* frame) {
  engine::IVideoFrame* copy = nullptr;
  // A null frame from the engine has nothing to copy: it fails as a copy does.
  const int status = frame == nullptr ? -1 : frame->copyFrame(&copy);
  std::atomic<bool>& failing = copyFailing_[IndexOf(stream)];
  if (status < 0) {
    LogError("Copy video frame failed.");
    // Told once per episode, on the main thread, and only when someone listens.
    if (!failing.exchange(true) && reportFailures_.load()) {
      PostToMainThread(callbackFactory_->NewCallback(&VideoRenderer::CopyFailed, stream, status));
    }
    return -1;  // the lent frame stays the engine's
  }
  if (failing.load(std::memory_order_relaxed)) {
    failing.store(false);
  }
  DeliveredFrame delivered;
  delivered.frame.reset(copy);
  delivered.rotation = rotation;
  delivered.mirrored = mirrored;
  // The copy now waits in the stream's backlog, which gives it back if no callback takes it.
  // When the main thread is behind, the oldest waiting copy makes room (it ends with
  // `pushed`, outside the backlog's lock) and the posted callbacks take the newer ones.
  const FrameBacklog::Pushed pushed = BacklogOf(stream).Push(std::move(delivered));
  if (pushed.post) {
    PostToMainThread(callbackFactory_->NewCallback(&VideoRenderer::FrameDelivered, stream));
  }
  return 0;
}

void VideoRenderer::ClearStream(StreamIndex stream) {
  PostToMainThread(callbackFactory_->NewCallback(&VideoRenderer::StreamCleared, stream));
}

// ---- Main thread ----

void VideoRenderer::CopyFailed(int32_t /*result*/, StreamIndex /*stream*/, int status) {
  WF_DCHECK_MAIN_THREAD();
  Fail("copyFrame", status, "Copy video frame failed.");
}

void VideoRenderer::StreamCleared(int32_t /*result*/, StreamIndex stream) {
  WF_DCHECK_MAIN_THREAD();
  const bool gl = MakeGraphicsCurrent();
  StreamOf(stream).Clear();
  if (swapPending_) {
    redrawPending_ = true;
  } else if (gl) {
    Render();
  }
}

void VideoRenderer::ProxyAttached(int32_t /*result*/, StreamIndex stream) {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("VideoRenderer::ProxyAttached() called.");
  if (MakeGraphicsCurrent()) {
    StreamOf(stream).CreateTextures();  // nothing while the stream's size is still unknown
  }
  StreamOf(stream).MarkDirty();
}

void VideoRenderer::ProxyDetached(int32_t /*result*/, StreamIndex stream) {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("VideoRenderer::ProxyDetached() called.");
  if (MakeGraphicsCurrent()) {
    StreamOf(stream).DeleteTextures();  // without GL there were none
  }
}

}  // namespace corvale
