// The behaviour of one engine: its state, its channel membership, its two threads and the
// renderers it holds.
//
// Threads:
//  - the caller's thread (the plugin's main thread, usually) runs the IRtcEngine operations;
//    they change state and queue work, and never call the plugin;
//  - the event thread runs every event, every render factory request, renderer attach and
//    release, remote frame delivery and the control interface's injected events and frames;
//  - the camera thread draws the local camera's pictures at the camera's rate, delivers them to
//    the local renderer while the preview runs, and sends them to the channel while joined with
//    video on.
// Locks: mutex_ guards the state; localMutex_ guards the local renderer (event thread binds it,
// camera thread delivers through it). The plugin is called with neither held, except that a
// local delivery holds localMutex_ so the renderer cannot be given back meanwhile. Order:
// mutex_, then the channel bus, then an event queue; nothing is taken while the bus calls back.
#ifndef KORSURTC_SRC_ENGINE_CORE_H_
#define KORSURTC_SRC_ENGINE_CORE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <korsurtc/control.h>

#include "channel_bus.h"
#include "event_calls.h"
#include "event_thread.h"
#include "held_renderer.h"
#include "library_thread.h"
#include "video_source.h"
#include "engine/rtc_engine.h"

namespace korsurtc {

// Video profiles: number -> capture size and rate.
struct VideoProfile {
  int number;
  int width;
  int height;
  int fps;
};
// Null for an unknown number.
const VideoProfile* findVideoProfile(int number);

class EngineCore final : public ChannelReceiver, public std::enable_shared_from_this<EngineCore> {
 public:
  EngineCore(int id, std::unique_ptr<VideoSource> camera);
  ~EngineCore();
  EngineCore(const EngineCore&) = delete;
  EngineCore& operator=(const EngineCore&) = delete;

  // Starts the two threads; once, right after construction.
  void start();
  int id() const { return id_; }

  // IRtcEngine operations, on the caller's thread. Each answers a status.
  int initialize(const korsu::rtc::EngineInitContext* context);
  int acquireInterface(int interfaceId, void** out);
  int joinChannel(const char* key, const char* channel, const char* info, uid_t uid);
  int leaveChannel();
  int renewChannelKey(const char* key);
  int enableVideo();
  int disableVideo();
  int startPreview();
  int stopPreview();
  int setVideoProfile(int profile, bool swapWidthAndHeight);
  int setupRemoteVideo(const korsu::rtc::RenderCanvas* canvas);
  int setupLocalVideo(const korsu::rtc::RenderCanvas* canvas);
  int setEncryptionMode(const char* mode);
  int setEncryptionSecret(const char* secret);
  // Leaves the channel without events, stops the camera thread, gives back every renderer on the
  // event thread and joins it. The plugin is never called again afterwards. Not on an engine
  // thread.
  void shutdown();

  // IMediaEngine operations, any thread.
  int registerFactory(korsu::media::IExternalVideoRenderFactory* factory);
  int setExternalSource(bool enabled);
  int pushFrame(korsu::media::IVideoFrame* frame);

  // Control interface, any thread.
  int postEvent(EventCall call);
  // Delivers on the event thread (inline when called there) and answers the renderer's result.
  int deliverNow(int stream, uid_t uid, const SourceFrame& frame);
  void setCamera(std::unique_ptr<VideoSource> camera);
  korsurtc_engine_info info() const;
  bool waitIdle(int timeoutMs);

 private:
  // Remote frames waiting on the event thread beyond this (a second at 30 fps) are dropped: a
  // renderer that cannot keep up loses frames instead of piling them up.
  static constexpr size_t kFrameQueueLimit = 30;

  struct Peer {
    bool decodedAnnounced = false;
    bool firstFrameAnnounced = false;
    int width = 0;
    int height = 0;
  };

  // ChannelReceiver: under the bus lock, queue only.
  void joined(const std::string& channel, uid_t self) override;
  void peerJoined(uid_t uid) override;
  void peerLeft(uid_t uid) override;
  void peerVideo(uid_t uid, bool enabled) override;
  void peerFrame(uid_t uid, const SourceFrame& frame) override;

  // Event thread.
  void post(std::function<void(korsu::rtc::IRtcEngineEventHandler&)> event);
  void bindLocal(void* view);
  void bindRemote(uid_t uid, void* view);
  HeldRenderer createRenderer(int stream, uid_t uid, void* view);
  void bindPending();
  void receiveFrame(uid_t uid, const SourceFrame& frame);
  int deliverRemote(uid_t uid, const SourceFrame& frame);
  void releaseAll();

  // Camera thread (deliverLocal also on the event thread for injected frames, which go to the
  // renderer whether or not the preview runs).
  void cameraLoop();
  // True when the local renderer got the frame; *result is its answer, or a status of ours.
  bool deliverLocal(const SourceFrame& frame, bool fromCamera, int* result);
  bool cameraWanted() const;  // mutex_ held

  int checkCanvas(const korsu::rtc::RenderCanvas* canvas) const;

  const int id_;
  std::atomic<korsu::rtc::IRtcEngineEventHandler*> handler_{nullptr};  // set once by initialize

  mutable std::mutex mutex_;
  std::condition_variable cameraWake_;
  bool initialized_ = false;
  bool stopping_ = false;
  std::string appId_;
  bool videoEnabled_ = false;
  bool previewing_ = false;
  int profile_ = 20;
  int width_ = 640;
  int height_ = 480;
  int fps_ = 30;
  std::string encryptionMode_;
  std::string encryptionSecret_;
  bool joined_ = false;
  std::string channel_;
  uid_t uid_ = 0;
  std::chrono::steady_clock::time_point joinedAt_;
  korsu::media::IExternalVideoRenderFactory* factory_ = nullptr;
  bool externalSource_ = false;
  std::shared_ptr<const FrameBuffer> pushed_;
  std::unique_ptr<VideoSource> nextCamera_;  // handed to the camera thread at its next tick

  std::mutex localMutex_;
  HeldRenderer local_;
  // Camera frames reach local_ only while set; read under localMutex_, so once stopPreview has
  // passed that lock no camera frame is delivered any more.
  std::atomic<bool> localPreview_{false};

  // Event thread only.
  std::map<uid_t, HeldRenderer> remote_;
  std::map<uid_t, Peer> peers_;
  void* pendingLocalView_ = nullptr;  // bound once a factory is registered
  std::map<uid_t, void*> pendingRemote_;

  // Camera thread only.
  std::unique_ptr<VideoSource> camera_;
  std::atomic<bool> firstLocalPending_{false};

  // Read by info() on any thread.
  std::atomic<int> localBound_{0};
  std::atomic<int> remoteBound_{0};
  std::atomic<int> remoteUsers_{0};

  std::unique_ptr<EventThread> events_;
  LibraryThread cameraThread_;
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_ENGINE_CORE_H_
