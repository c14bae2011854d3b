// EngineCore: the channel's side (what other members send), renderer binding and frame
// delivery on the event thread, and the camera thread.
#include <utility>

#include "engine_core.h"
#include "size_observer.h"
#include "stream_stats.h"

namespace korsurtc {

namespace {

using korsu::media::IExternalVideoRender;
using korsu::media::VideoRenderContext;
using korsu::rtc::IRtcEngineEventHandler;

}  // namespace

// ---- ChannelReceiver (under the bus lock: queue only) ---------------------------------------

void EngineCore::joined(const std::string& channel, uid_t self) {
  post([channel, self](IRtcEngineEventHandler& handler) {
    handler.onChannelJoined(channel.c_str(), self, 0);
  });
}

void EngineCore::peerJoined(uid_t uid) {
  // A uid that joins again gets a fresh Peer, so its first decoded picture and first frame are
  // announced anew. The peer is recorded even with no handler set, because receiveFrame drops
  // frames of unknown uids.
  events_->post([this, uid] {
    peers_[uid] = Peer();
    remoteUsers_.store(static_cast<int>(peers_.size()));
    if (IRtcEngineEventHandler* handler = handler_.load()) handler->onUserJoined(uid, 0);
  });
}

void EngineCore::peerLeft(uid_t uid) {
  events_->post([this, uid] {
    // The user's renderer stays bound until the plugin unbinds it or the engine ends.
    peers_.erase(uid);
    remoteUsers_.store(static_cast<int>(peers_.size()));
    if (IRtcEngineEventHandler* handler = handler_.load()) handler->onUserOffline(uid, 0);
  });
}

void EngineCore::peerVideo(uid_t uid, bool enabled) {
  events_->post([this, uid, enabled] {
    if (peers_.count(uid) == 0) return;
    if (IRtcEngineEventHandler* handler = handler_.load()) handler->onUserEnableVideo(uid, enabled);
  });
}

void EngineCore::peerFrame(uid_t uid, const SourceFrame& frame) {
  // The closure takes its own copy of the SourceFrame because it outlives this call. A frame the
  // queue refuses is counted as dropped right here.
  if (!events_->postFrame([this, uid, frame] { receiveFrame(uid, frame); }, kFrameQueueLimit)) {
    statDropped(id_, KORSURTC_STREAM_REMOTE, uid);
  }
}

// ---- Event thread ---------------------------------------------------------------------------

void EngineCore::post(std::function<void(IRtcEngineEventHandler&)> event) {
  // The handler is read when the event runs, not when it is queued; with none set by then, the
  // event is discarded.
  events_->post([this, event = std::move(event)] {
    if (IRtcEngineEventHandler* handler = handler_.load()) event(*handler);
  });
}

HeldRenderer EngineCore::createRenderer(int stream, uid_t uid, void* view) {
  korsu::media::IExternalVideoRenderFactory* factory;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A stopping engine counts as having no factory, so a bind still queued at that point creates
    // nothing. The factory is called after the lock is released, because plugin code may call
    // operations that take mutex_.
    factory = stopping_ ? nullptr : factory_;
  }
  if (factory == nullptr) return HeldRenderer();
  VideoRenderContext context{};
  context.sizeObserver = makeSizeObserver(id_, stream, uid);
  context.view = view;
  HeldRenderer renderer(factory->createRenderInstance(context));
  if (!renderer) return renderer;
  statRendererCreated(id_, stream, uid);
  renderer.get()->attach();  // its answer changes nothing: the renderer is used either way
  return renderer;
}

void EngineCore::bindLocal(void* view) {
  HeldRenderer previous;
  {
    std::lock_guard<std::mutex> lock(localMutex_);
    // Taking localMutex_ waits out a delivery in progress. The renderer is only moved out here and
    // is given back after the lock is released, so that plugin code does not run under it.
    previous = std::move(local_);
    localBound_.store(0);
  }
  previous.reset();  // given back before a new one is asked for
  pendingLocalView_ = nullptr;
  if (view == nullptr) return;
  bool haveFactory;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    haveFactory = factory_ != nullptr;
  }
  if (!haveFactory) {
    pendingLocalView_ = view;  // bound once a factory is registered
    return;
  }
  // If the factory gives no renderer, the stream stays unbound and the view is not kept for a
  // later try: only a missing factory makes it pending.
  HeldRenderer renderer = createRenderer(KORSURTC_STREAM_LOCAL, 0, view);
  if (!renderer) return;
  std::lock_guard<std::mutex> lock(localMutex_);
  local_ = std::move(renderer);
  localBound_.store(1);
}

void EngineCore::bindRemote(uid_t uid, void* view) {
  auto bound = remote_.find(uid);
  if (bound != remote_.end()) {
    // The entry leaves the map and the count before the renderer is given back, so plugin code run
    // by that step already finds the uid unbound.
    HeldRenderer previous = std::move(bound->second);
    remote_.erase(bound);
    remoteBound_.store(static_cast<int>(remote_.size()));
    previous.reset();
  }
  pendingRemote_.erase(uid);
  if (view == nullptr) return;
  bool haveFactory;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    haveFactory = factory_ != nullptr;
  }
  if (!haveFactory) {
    pendingRemote_[uid] = view;
    return;
  }
  HeldRenderer renderer = createRenderer(KORSURTC_STREAM_REMOTE, uid, view);
  if (!renderer) return;
  remote_[uid] = std::move(renderer);
  remoteBound_.store(static_cast<int>(remote_.size()));
}

void EngineCore::bindPending() {
  if (pendingLocalView_ != nullptr) bindLocal(pendingLocalView_);
  std::map<uid_t, void*> pending;
  // bindRemote erases from pendingRemote_ and may add to it, so the loop walks a swapped-out map
  // instead of one that changes under its iterator.
  pending.swap(pendingRemote_);
  for (const auto& entry : pending) bindRemote(entry.first, entry.second);
}

void EngineCore::receiveFrame(uid_t uid, const SourceFrame& frame) {
  auto found = peers_.find(uid);
  if (found == peers_.end()) {
    statDropped(id_, KORSURTC_STREAM_REMOTE, uid);  // not (or no longer) a peer of this engine
    return;
  }
  IRtcEngineEventHandler* handler = handler_.load();
  const int width = frame.pixels->width;
  const int height = frame.pixels->height;
  if (!found->second.decodedAnnounced) {
    // Flag and size are stored before the handler runs, so a frame delivered inline from the
    // callback is not announced again. A first frame of 640x480 reports only the decoding; a later
    // one of 320x240 takes the other branch and reports the new size once.
    found->second.decodedAnnounced = true;
    found->second.width = width;
    found->second.height = height;
    // The plugin answers by binding the uid to its remote view: later frames reach that renderer.
    if (handler != nullptr) handler->onFirstRemoteVideoDecoded(uid, width, height, 0);
  } else if (found->second.width != width || found->second.height != height) {
    found->second.width = width;
    found->second.height = height;
    if (handler != nullptr) handler->onVideoSizeChanged(uid, width, height, frame.rotation);
  }
  // Without a renderer the first-frame event stays owed until a later frame reaches one. A
  // renderer that answers with some other error still counts as reached.
  if (deliverRemote(uid, frame) == KORSURTC_ERR_NO_RENDERER) return;
  // The handler may have changed the peers meanwhile: look the uid up again.
  auto peer = peers_.find(uid);
  if (peer != peers_.end() && !peer->second.firstFrameAnnounced) {
    peer->second.firstFrameAnnounced = true;
    if (handler != nullptr) handler->onFirstRemoteVideoFrame(uid, width, height, 0);
  }
}

int EngineCore::deliverRemote(uid_t uid, const SourceFrame& frame) {
  auto bound = remote_.find(uid);
  if (bound == remote_.end()) {
    statDropped(id_, KORSURTC_STREAM_REMOTE, uid);
    return KORSURTC_ERR_NO_RENDERER;
  }
  I420Frame lent(frame.pixels, false);
  const int result = bound->second.get()->deliverFrame(&lent, frame.rotation, frame.mirrored);
  statDelivered(id_, KORSURTC_STREAM_REMOTE, uid, result, frame.pixels->width, frame.pixels->height,
                frame.rotation, frame.mirrored);
  return result;
}

void EngineCore::releaseAll() {
  HeldRenderer local;
  {
    std::lock_guard<std::mutex> lock(localMutex_);
    local = std::move(local_);
    localBound_.store(0);
  }
  local.reset();
  std::map<uid_t, HeldRenderer> remote;
  // Swapping first means plugin code run during the releases finds no bound remote renderers.
  remote.swap(remote_);
  remoteBound_.store(0);
  remote.clear();
  pendingLocalView_ = nullptr;
  pendingRemote_.clear();
  peers_.clear();
  remoteUsers_.store(0);
}

// ---- Camera thread --------------------------------------------------------------------------

bool EngineCore::cameraWanted() const { return previewing_ || (joined_ && videoEnabled_); }

bool EngineCore::deliverLocal(const SourceFrame& frame, bool fromCamera, int* result) {
  {
    std::lock_guard<std::mutex> lock(localMutex_);
    if (fromCamera && !localPreview_.load()) {  // the preview stopped since the tick began
      *result = KORSURTC_ERR_NOT_READY;
      return false;
    }
    if (local_) {
      I420Frame lent(frame.pixels, false);
      *result = local_.get()->deliverFrame(&lent, frame.rotation, frame.mirrored);
    } else {
      *result = KORSURTC_ERR_NO_RENDERER;
    }
  }
  if (*result == KORSURTC_ERR_NO_RENDERER) {
    statDropped(id_, KORSURTC_STREAM_LOCAL, 0);
    return false;
  }
  statDelivered(id_, KORSURTC_STREAM_LOCAL, 0, *result, frame.pixels->width, frame.pixels->height,
                frame.rotation, frame.mirrored);
  return true;
}

void EngineCore::cameraLoop() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> lock(mutex_);
  bool running = false;
  Clock::time_point next;
  while (!stopping_) {
    // The move leaves nextCamera_ empty, so a replacement is taken once. This comes before the
    // wait below, so an idle engine also swaps its camera when woken.
    if (nextCamera_) camera_ = std::move(nextCamera_);
    if (!cameraWanted()) {
      // Clearing this restarts the schedule: the first tick after a pause is due at once, not on
      // the old timetable.
      running = false;
      cameraWake_.wait(lock);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (!running) {
      running = true;
      next = now;
    }
    if (now < next) {
      cameraWake_.wait_until(lock, next);
      continue;  // woken early or on time: look at the state again
    }
    const auto interval = std::chrono::microseconds(camera_->intervalUs(fps_));
    next += interval;
    // With an interval of 33333 us, a tick due at 0 but run at 100000 would next be due at 33333,
    // already past; it becomes 133333 and the missed ticks are skipped.
    if (next < now) next = now + interval;  // after a stall, no burst of late frames
    const bool deliver = previewing_;
    const bool send = joined_ && videoEnabled_;
    const std::string channel = channel_;
    const uid_t uid = uid_;
    const int width = width_;
    const int height = height_;
    const bool external = externalSource_;
    // Moving it out empties pushed_, so a pushed frame goes out at most once. An external tick
    // with nothing new has null pixels and sends nothing.
    std::shared_ptr<const FrameBuffer> pushed = std::move(pushed_);
    // From here the tick works on the copies above, so drawing, the renderer and the bus do not
    // hold up callers waiting for mutex_.
    lock.unlock();

    SourceFrame frame;
    if (external) {
      frame.pixels = std::move(pushed);
    } else {
      frame = camera_->next(width, height);
    }
    if (frame.pixels) {
      int result;
      // The order of the tests matters: the flag is cleared only after a delivery that reached a
      // renderer, so a tick without one leaves the event owed.
      if (deliver && deliverLocal(frame, true, &result) && firstLocalPending_.exchange(false)) {
        const int w = frame.pixels->width;
        const int h = frame.pixels->height;
        post([w, h](IRtcEngineEventHandler& handler) { handler.onFirstLocalVideoFrame(w, h, 0); });
      }
      if (send) ChannelBus::get().publish(channel, uid, frame);
    }
    lock.lock();
  }
}

}  // namespace korsurtc
