/*
 * Runs one simulated engine: its state, its membership of a channel, its preview and its video
 * bindings. Caller threads change state under mutex_, while work that touches renderers or the
 * event handler is queued to the event thread, and a camera thread runs cameraLoop(). Values that
 * are read without mutex_, such as the handler and the bound counts, are kept apart and loaded on
 * their own. start() must come before the other operations, since many use events_ without a
 * check, and initialize() before those that need a handler. shutdown() sets stopping_ first, so
 * later calls are refused, and then ends the two threads.
 */
#include "engine_core.h"

#include <cstring>
#include <future>
#include <utility>

#include "device_controls.h"
#include "knobs.h"
#include "media_engine.h"
#include "size_observer.h"
#include "stream_stats.h"

namespace korsurtc {

namespace {

using korsu::media::IExternalVideoRender;
using korsu::media::IVideoFrame;
using korsu::media::VideoRenderContext;
using korsu::rtc::IRtcEngineEventHandler;
using korsu::rtc::RenderCanvas;

// Number, size, rate. 20 is the plugin's.
const VideoProfile kProfiles[] = {
    {0, 160, 120, 15},   {10, 320, 240, 15},   {20, 640, 480, 30},
    {30, 1280, 720, 30}, {40, 1920, 1080, 30},
};

// Render modes: 1 hidden (fill the area, cropping), 2 fit (the whole picture, letterboxed),
// 3 adaptive. The plugin draws; the engine only checks and keeps the number.
bool validRenderMode(int mode) { return mode >= 1 && mode <= 3; }

// Longest accepted length in bytes, without the NUL: 32 passes, 33 is refused. kMaxChannelName
// works the same way with 64.
const size_t kMaxAppId = 32;

// NUL-terminated, cut to the field.
template <size_t N>
void copyField(char (&field)[N], const std::string& text) {
  // N is the field's own size, so the last byte is kept for the NUL: a field of 8 takes at most 7
  // bytes of text.
  const size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}
const size_t kMaxChannelName = 64;

}  // namespace

// Returns an entry of the static table, valid for the whole process, or nullptr for a number
// between the entries such as 15.
const VideoProfile* findVideoProfile(int number) {
  for (const VideoProfile& profile : kProfiles) {
    if (profile.number == number) return &profile;
  }
  return nullptr;
}

EngineCore::EngineCore(int id, std::unique_ptr<VideoSource> camera)
    : id_(id), camera_(std::move(camera)) {}

// Queued tasks and the camera thread use a bare this, so they have to be ended before the members
// go. After an earlier shutdown() this call does nothing.
EngineCore::~EngineCore() { shutdown(); }

void EngineCore::start() {
  // The queue is created before the camera thread, so it exists by the time cameraLoop() first
  // runs.
  events_ = std::make_unique<EventThread>();
  cameraThread_ = LibraryThread([this] { cameraLoop(); });
}

// ---- IRtcEngine operations (caller's thread) -------------------------------------------------

int EngineCore::initialize(const korsu::rtc::EngineInitContext* context) {
  // Arguments are checked before the lock and the state, so a null context is reported as such
  // even on an engine that is already initialized.
  if (context == nullptr || context->eventHandler == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  if (context->appId == nullptr) return KORSURTC_ERR_INVALID_APP_ID;
  const size_t length = std::strlen(context->appId);
  if (length == 0 || length > kMaxAppId) return KORSURTC_ERR_INVALID_APP_ID;
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return KORSURTC_ERR_NOT_READY;
  if (initialized_) return KORSURTC_ERR_ALREADY_INITIALIZED;
  appId_ = context->appId;
  // Only the pointer is kept, so the handler must outlive the events that load it. The event
  // thread reads it without mutex_, hence the store().
  handler_.store(context->eventHandler);
  initialized_ = true;
  return KORSURTC_OK;
}

int EngineCore::acquireInterface(int interfaceId, void** out) {
  // *out is cleared right after this test, so the later failures leave the caller with null and
  // not an old pointer.
  if (out == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  *out = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  }
  if (Knobs::get().withheld(interfaceId)) return KORSURTC_ERR_INTERFACE_UNAVAILABLE;
  switch (interfaceId) {
    // The cast to the interface has to come before the conversion to void*: the caller casts back
    // to the interface, and its address can differ from that of the full object.
    case korsu::rtc::AUDIO_DEVICE_CONTROL:
      *out = static_cast<korsu::rtc::IAudioDeviceControl*>(new AudioDeviceControl(id_));
      return KORSURTC_OK;
    case korsu::rtc::VIDEO_DEVICE_CONTROL:
      *out = static_cast<korsu::rtc::IVideoDeviceControl*>(new VideoDeviceControl(id_));
      return KORSURTC_OK;
    // Gets a weak reference, so holding the media engine does not keep this engine alive.
    // weak_from_this() is empty unless a shared_ptr owns the engine.
    case korsu::rtc::MEDIA_ENGINE:
      *out = static_cast<korsu::media::IMediaEngine*>(new MediaEngine(id_, weak_from_this()));
      return KORSURTC_OK;
    default:
      return KORSURTC_ERR_INTERFACE_UNAVAILABLE;
  }
}

// The bus is called with mutex_ held, so nothing it calls back on this thread may lock mutex_. The
// encryption key is computed once here from the mode and secret of this moment.
int EngineCore::joinChannel(const char* key, const char* channel, const char* info, uid_t uid) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  if (channel == nullptr) return KORSURTC_ERR_INVALID_CHANNEL_NAME;
  const size_t length = std::strlen(channel);
  if (length == 0 || length > kMaxChannelName) return KORSURTC_ERR_INVALID_CHANNEL_NAME;
  if (joined_) return KORSURTC_ERR_JOIN_REFUSED;
  // The key and the extra text are accepted as they are: channels here need no key.
  uid_t assigned = 0;
  const int status =
      ChannelBus::get().join(channel, uid, encryptionKey(encryptionMode_, encryptionSecret_),
                             videoEnabled_, this, &assigned);
  // Nothing has been changed yet, so a refused join leaves the engine as it was and can be
  // retried.
  if (status != KORSURTC_OK) return status;
  joined_ = true;
  channel_ = channel;
  // The uid handed back by the bus is kept, not the one asked for, because leave() and
  // setSendsVideo() must name the same member.
  uid_ = assigned;
  joinedAt_ = std::chrono::steady_clock::now();
  cameraWake_.notify_all();
  return KORSURTC_OK;
}

int EngineCore::leaveChannel() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  if (!joined_) return KORSURTC_OK;  // nothing to leave
  ChannelBus::get().leave(channel_, uid_);
  joined_ = false;
  korsu::rtc::RtcStats stats{};
  // duration_cast drops the fraction: 90.7 seconds in the channel are reported as 90.
  stats.duration = static_cast<unsigned>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - joinedAt_)
          .count());
  // Queued while mutex_ is still held, so a join from another thread cannot get in between the
  // leave and this event. The stats are captured by value because the event runs after this call
  // may have returned.
  events_->post([this, stats] {
    // Everyone else is gone for this engine; a later join announces them afresh.
    korsu::rtc::RtcStats left = stats;
    // Counted when the event runs, so peer changes queued earlier are included. The count has to
    // be taken before clear().
    left.users = static_cast<unsigned>(peers_.size());
    peers_.clear();
    remoteUsers_.store(0);
    // left lives only for this callback; a handler that wants the numbers later must copy them.
    if (IRtcEngineEventHandler* handler = handler_.load()) handler->onLeaveChannel(&left);
  });
  return KORSURTC_OK;
}

// Checks the state and the argument only. The key is not stored, in line with joinChannel, which
// needs none.
int EngineCore::renewChannelKey(const char* key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  if (key == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  if (!joined_) return KORSURTC_ERR_NOT_READY;
  return KORSURTC_OK;
}

int EngineCore::enableVideo() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  videoEnabled_ = true;
  // Outside a channel the flag alone is set, and the next join passes it to the bus.
  if (joined_) ChannelBus::get().setSendsVideo(channel_, uid_, true);
  cameraWake_.notify_all();
  return KORSURTC_OK;
}

int EngineCore::disableVideo() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  videoEnabled_ = false;
  if (joined_) ChannelBus::get().setSendsVideo(channel_, uid_, false);
  cameraWake_.notify_all();
  return KORSURTC_OK;
}

int EngineCore::startPreview() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  // Armed only when the preview goes from off to on, so a repeated startPreview() does not ask for
  // another first-frame notice.
  if (!previewing_) firstLocalPending_.store(true);
  previewing_ = true;
  localPreview_.store(true);
  cameraWake_.notify_all();
  return KORSURTC_OK;
}

int EngineCore::stopPreview() {
  {
    // mutex_ is released before the wait on localMutex_ below; holding it there could deadlock
    // with a delivery that needs mutex_ to finish.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
    previewing_ = false;
    localPreview_.store(false);
  }
  cameraWake_.notify_all();
  // Waits out a camera frame being delivered right now, so none arrives after this returns. An
  // engine thread may hold the lock already (a renderer calling back): it skips the wait.
  if (!cameraThread_.isCurrent() && !events_->isCurrent()) {
    std::lock_guard<std::mutex> barrier(localMutex_);
  }
  return KORSURTC_OK;
}

// Size and rate change together and only for a known number. Profile 20 gives 640 x 480 at 30, or
// 480 x 640 when swapped; an unknown number leaves the old values.
int EngineCore::setVideoProfile(int profile, bool swapWidthAndHeight) {
  const VideoProfile* found = findVideoProfile(profile);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  if (found == nullptr) return KORSURTC_ERR_INVALID_VIDEO_PROFILE;
  profile_ = profile;
  width_ = swapWidthAndHeight ? found->height : found->width;
  height_ = swapWidthAndHeight ? found->width : found->height;
  fps_ = found->fps;
  return KORSURTC_OK;
}

int EngineCore::checkCanvas(const RenderCanvas* canvas) const {
  if (canvas == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  if (!validRenderMode(canvas->renderMode)) return KORSURTC_ERR_INVALID_RENDER_MODE;
  return KORSURTC_OK;
}

int EngineCore::setupRemoteVideo(const RenderCanvas* canvas) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  }
  const int status = checkCanvas(canvas);
  if (status != KORSURTC_OK) return status;
  // uid 0 names no remote user here; in joinChannel it is a value the caller may pass.
  if (canvas->uid == 0) return KORSURTC_ERR_INVALID_ARGUMENT;
  // uid and view are copied out because the task runs later, when the caller's canvas may be gone.
  // KORSURTC_OK therefore means queued, not yet bound.
  const uid_t uid = canvas->uid;
  void* view = canvas->view;
  // Bound on the event thread: this may run on it (from an event), so it only queues.
  if (!events_->post([this, uid, view] { bindRemote(uid, view); })) return KORSURTC_ERR_NOT_READY;
  return KORSURTC_OK;
}

int EngineCore::setupLocalVideo(const RenderCanvas* canvas) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  }
  const int status = checkCanvas(canvas);
  if (status != KORSURTC_OK) return status;
  void* view = canvas->view;
  if (!events_->post([this, view] { bindLocal(view); })) return KORSURTC_ERR_NOT_READY;
  return KORSURTC_OK;
}

int EngineCore::setEncryptionMode(const char* mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  if (mode == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  // The comparison is exact, so "AES-128-XTS" is refused, and a refused mode leaves the earlier
  // one in force.
  if (std::strcmp(mode, "aes-128-xts") != 0 && std::strcmp(mode, "aes-256-xts") != 0) {
    return KORSURTC_ERR_INVALID_ENCRYPTION_MODE;
  }
  encryptionMode_ = mode;  // used from the next join on
  return KORSURTC_OK;
}

int EngineCore::setEncryptionSecret(const char* secret) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!initialized_ || stopping_) return KORSURTC_ERR_NOT_INITIALIZED;
  if (secret == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  encryptionSecret_ = secret;  // "" turns encryption off; used from the next join on
  return KORSURTC_OK;
}

void EngineCore::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Makes shutdown() run once. A second call returns at once and does not wait for the first to
    // finish.
    if (stopping_) return;
    stopping_ = true;
    if (joined_) ChannelBus::get().leave(channel_, uid_);
    joined_ = false;
    factory_ = nullptr;
  }
  // The lock is released before joining, because a camera thread waiting for mutex_ could
  // otherwise never end.
  cameraWake_.notify_all();
  cameraThread_.join();
  // The event queue ends after the camera thread, so no camera frame is being delivered while
  // releaseAll() runs. events_ is null if start() was never called.
  if (events_) events_->stop([this] { releaseAll(); });
}

// ---- IMediaEngine operations ----------------------------------------------------------------

int EngineCore::registerFactory(korsu::media::IExternalVideoRenderFactory* factory) {
  // Allowed before initialize(). The factory is kept as a bare pointer and must stay valid while
  // registered; null unregisters it.
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return KORSURTC_ERR_NOT_READY;
  factory_ = factory;
  // Bindings are made on the event thread, so a factory that arrives late only queues
  // bindPending() here.
  if (factory != nullptr) events_->post([this] { bindPending(); });
  return KORSURTC_OK;
}

int EngineCore::setExternalSource(bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return KORSURTC_ERR_NOT_READY;
  externalSource_ = enabled;
  // Drops the last pushed frame, so it cannot reappear when the external source is turned on
  // again.
  if (!enabled) pushed_.reset();
  return KORSURTC_OK;
}

// The frame is measured and copied before mutex_ is taken, so the caller's frame methods never run
// under the lock. Nothing of the caller's frame is kept.
int EngineCore::pushFrame(IVideoFrame* frame) {
  if (frame == nullptr) return KORSURTC_ERR_INVALID_ARGUMENT;
  const int width = frame->width();
  const int height = frame->height();
  const int stride[3] = {frame->stride(0), frame->stride(1), frame->stride(2)};
  std::shared_ptr<FrameBuffer> copy = FrameBuffer::make(width, height, stride);
  if (!copy) return KORSURTC_ERR_INVALID_ARGUMENT;
  for (int p = 0; p < 3; ++p) {
    const unsigned char* source = frame->buffer(p);
    // Whole rows including padding are copied: a stride of 640 and a plane height of 480 need
    // 307200 bytes, and a plane whose allocated size is smaller is refused.
    const size_t bytes = static_cast<size_t>(stride[p]) * static_cast<size_t>(copy->planeHeight(p));
    if (bytes == 0) continue;
    if (source == nullptr || static_cast<size_t>(frame->allocatedSize(p)) < bytes) {
      return KORSURTC_ERR_INVALID_ARGUMENT;
    }
    std::memcpy(copy->plane[p].data(), source, bytes);
  }
  copy->timestampMs = frame->timestampMs();
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return KORSURTC_ERR_NOT_READY;
  if (!externalSource_) return KORSURTC_ERR_NOT_READY;
  // Only the newest frame is kept; one pushed earlier is replaced, whether or not it was used.
  pushed_ = std::move(copy);
  return KORSURTC_OK;
}

// ---- Control interface ----------------------------------------------------------------------

int EngineCore::postEvent(EventCall call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return KORSURTC_ERR_NO_SUCH_ENGINE;
    if (!initialized_) return KORSURTC_ERR_NOT_INITIALIZED;
  }
  // Called after mutex_ is released, so queueing the event does not hold up other operations.
  post(std::move(call));
  return KORSURTC_OK;
}

int EngineCore::deliverNow(int stream, uid_t uid, const SourceFrame& frame) {
  // The frame is captured by value because the task can still be queued after this call has timed
  // out and returned.
  auto deliver = [this, stream, uid, frame] {
    if (stream != KORSURTC_STREAM_LOCAL) return deliverRemote(uid, frame);
    int result;
    deliverLocal(frame, false, &result);
    return result;
  };
  // On the event thread the work runs in place: waiting there for a queued task would block the
  // very thread that has to run it.
  if (events_->isCurrent()) return deliver();
  // Shared between this call and the task, since either may finish first when the wait times out.
  auto done = std::make_shared<std::promise<int>>();
  std::future<int> result = done->get_future();
  if (!events_->post([done, deliver] { done->set_value(deliver()); })) {
    return KORSURTC_ERR_NO_SUCH_ENGINE;
  }
  // A timeout does not cancel the task, so the frame may still be delivered after
  // KORSURTC_ERR_TIMED_OUT.
  if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    return KORSURTC_ERR_TIMED_OUT;
  }
  try {
    return result.get();
  } catch (const std::future_error&) {
    return KORSURTC_ERR_NO_SUCH_ENGINE;  // the engine stopped before the frame's turn
  }
}

void EngineCore::setCamera(std::unique_ptr<VideoSource> camera) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only parks the new source; camera_ is not touched from the caller's thread. A source still
    // parked from an earlier call is destroyed by this assignment.
    nextCamera_ = std::move(camera);
  }
  cameraWake_.notify_all();
}

korsurtc_engine_info EngineCore::info() const {
  korsurtc_engine_info out{};
  std::lock_guard<std::mutex> lock(mutex_);
  out.id = id_;
  out.initialized = initialized_ ? 1 : 0;
  copyField(out.appId, appId_);
  out.joined = joined_ ? 1 : 0;
  // leaveChannel() does not clear channel_, so after leaving this still shows the last channel
  // while joined and uid read 0.
  copyField(out.channel, channel_);
  out.uid = joined_ ? uid_ : 0;
  out.videoEnabled = videoEnabled_ ? 1 : 0;
  out.previewing = previewing_ ? 1 : 0;
  out.profile = profile_;
  out.width = width_;
  out.height = height_;
  out.fps = fps_;
  copyField(out.encryptionMode, encryptionMode_);
  out.factoryRegistered = factory_ != nullptr ? 1 : 0;
  // These three are loaded one by one and are not tied to mutex_, so they may be a moment apart
  // from the fields above.
  out.localBound = localBound_.load();
  out.remoteBound = remoteBound_.load();
  out.remoteUsers = remoteUsers_.load();
  return out;
}

// Needs start() to have run, as events_ is used without a check.
bool EngineCore::waitIdle(int timeoutMs) { return events_->waitIdle(timeoutMs); }

}  // namespace korsurtc
