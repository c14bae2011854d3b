// EngineInstance: the plugin instance of one embedded element. From the element's attributes
// it starts one call through the engine (Init), forwards view changes to its renderer, answers
// page requests (HandleMessage), receives the engine's events, serves the engine's renderer
// requests, and takes the call down in a fixed order when the host destroys it.
//
// Threads: construction, Init, DidChangeView, HandleMessage and destruction run on the host's
// main plugin thread. From initialize until release(false) the engine calls the
// IExternalVideoRenderFactory and IRtcEngineEventHandler faces on its own threads; what those
// calls read of this object is guarded by engineSideMutex_ (see below).
#ifndef WF_PLUGIN_INSTANCE_ENGINE_INSTANCE_H_
#define WF_PLUGIN_INSTANCE_ENGINE_INSTANCE_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/rtc_engine.h"
#include "engine/scoped_interface.h"
#include "instance/page_events.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/lock.h"
#include "ppapi/cpp/thread_annotations.h"

namespace pp {
class Var;
class View;
}  // namespace pp

namespace corvale {

class DeviceManager;
class VideoRenderer;

// How the call is encrypted; the mode string of each type is what the engine is given.
enum EncryptionType {
  ENCRYPTION_NONE = 0,         // encryption is not configured
  ENCRYPTION_AES_128_XTS = 1,  // "aes-128-xts"
  ENCRYPTION_AES_256_XTS = 2,  // "aes-256-xts"
};

// The local user id given to joinChannel.
constexpr korsu::rtc::uid_t LOCAL_UID = 0;
// The engine's render mode number of every canvas the instance passes; the drawing itself is
// the renderer's.
constexpr int CANVAS_RENDER_MODE = 2;

class EngineInstance : public pp::Instance,
                       public korsu::media::IExternalVideoRenderFactory,
                       public korsu::rtc::IRtcEngineEventHandler {
 public:
  // Sets nothing up: no engine exists before Init.
  explicit EngineInstance(PP_Instance instance);
  // Unbinds the remote and local video, stops the preview, leaves the channel, clears the
  // console target, frees the user list and the device manager, drops its share of the
  // renderer and gives the engine back, in this order.
  ~EngineInstance() override;

  // The element's attributes ("channel", "secret", "logging", "events"). Answers whether the
  // instance started: false without a non-empty "channel" or when no engine can be created
  // (refused); otherwise true, whatever the engine calls report.
  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override;
  // Passes the view's size and device scale to the renderer.
  void DidChangeView(const pp::View& view) override;
  // One page request; one response dictionary for each request carried out
  // (plugin/instance/page_messages.cc).
  void HandleMessage(const pp::Var& message) override;

  // The engine's calls, on its threads. They are noexcept: an exception cannot unwind through
  // the engine's frames (another compiler's, without our unwind tables), so one that escapes
  // ends the process at once instead of in an undefined way.

  // IExternalVideoRenderFactory, on an engine thread (plugin/instance/render_factory.cc).
  korsu::media::IExternalVideoRender* createRenderInstance(
      const korsu::media::VideoRenderContext& context) noexcept override;

  // IRtcEngineEventHandler, on an engine thread (plugin/instance/engine_events.cc). The other
  // eight events keep the interface's empty default.
  void onChannelJoined(const char* channel, korsu::rtc::uid_t uid, int elapsed) noexcept override;
  void onChannelRejoined(const char* channel, korsu::rtc::uid_t uid, int elapsed) noexcept override;
  void onWarning(int warn, const char* msg) noexcept override;
  void onError(int err, const char* msg) noexcept override;
  void onAudioVolumeIndication(const korsu::rtc::AudioVolumeInfo* speakers,
                               unsigned int speakerNumber, int totalVolume) noexcept override;
  void onLeaveChannel(const korsu::rtc::RtcStats* stats) noexcept override;
  void onAudioDeviceStateChanged(const char* deviceId, int deviceType,
                                 int deviceState) noexcept override;
  void onAudioMixingFinished() noexcept override;
  void onVideoDeviceStateChanged(const char* deviceId, int deviceType,
                                 int deviceState) noexcept override;
  void onFirstLocalVideoFrame(int width, int height, int elapsed) noexcept override;
  void onFirstRemoteVideoDecoded(korsu::rtc::uid_t uid, int width, int height,
                                 int elapsed) noexcept override;
  void onVideoSizeChanged(korsu::rtc::uid_t uid, int width, int height,
                          int rotation) noexcept override;
  void onFirstRemoteVideoFrame(korsu::rtc::uid_t uid, int width, int height,
                               int elapsed) noexcept override;
  void onUserJoined(korsu::rtc::uid_t uid, int elapsed) noexcept override;
  void onUserOffline(korsu::rtc::uid_t uid, int reason) noexcept override;
  void onUserMuteAudio(korsu::rtc::uid_t uid, bool muted) noexcept override;
  void onUserMuteVideo(korsu::rtc::uid_t uid, bool muted) noexcept override;
  void onUserEnableVideo(korsu::rtc::uid_t uid, bool enabled) noexcept override;
  void onCameraReady() noexcept override;
  void onVideoStopped() noexcept override;
  void onConnectionLost() noexcept override;
  void onConnectionInterrupted() noexcept override;
  void onRefreshRecordingServiceStatus(int status) noexcept override;
  void onDataChannelError(korsu::rtc::uid_t uid, int streamId, int code, int missed,
                          int cached) noexcept override;
  void onMediaEngineLoadSuccess() noexcept override;
  void onMediaEngineStartCallSuccess() noexcept override;
  void onRequestChannelKey() noexcept override;
  void onFirstLocalAudioFrame(int elapsed) noexcept override;
  void onFirstRemoteAudioFrame(korsu::rtc::uid_t uid, int elapsed) noexcept override;

 private:
  // Start-up steps of Init, in the order it runs them.
  void ConfigureVideo(int videoProfile);
  void Join(const std::string& key, const std::string& channel, EncryptionType type,
            const std::string& secret);
  void StartLocalVideo();
  void ConfigureEncryption(EncryptionType type, const std::string& secret);
  // Shutdown steps of the destructor.
  void StopRemoteVideos();
  void StopLocalVideo();
  // Any thread: adds the event for the page when events="on".
  void PostEvent(PageEvent event);
  // createRenderInstance's work, which may run out of memory.
  korsu::media::IExternalVideoRender* MakeRenderProxy(
      const korsu::media::VideoRenderContext& context);
  // Runs an event handler's body; when it runs out of memory, the rest is dropped and counted.
  template <typename Body>
  void OnEngineThread(Body&& body) noexcept;

  // Given back with release(false), which stops every engine thread first, at the very end
  // of the shutdown. Null until Init
  // creates it. Written on the main thread only; engine threads read it only under
  // engineSideMutex_ while shutdownBegun_ is false. Not annotated as guarded: the main
  // thread reads it without the lock, which is sound because only the main thread writes it,
  // and only before the engine has threads (Init) or after shutdownBegun_ was set under the
  // lock (the shutdown), so no engine thread reads it then.
  ScopedInterface<korsu::rtc::IRtcEngine> engine_;
  // Shared with the RenderProxy objects handed to the engine, which may keep it beyond this
  // instance. Empty until Init. Read (copied) and written only under engineSideMutex_.
  std::shared_ptr<VideoRenderer> renderer_ WF_GUARDED_BY(engineSideMutex_);
  // Owned; null until Init (and in a refused instance).
  std::unique_ptr<DeviceManager> deviceManager_;
  // Remote users in the channel, in arrival order; duplicates allowed. Guarded by
  // engineSideMutex_: written by join and offline events, walked by the shutdown.
  std::list<korsu::rtc::uid_t> remoteUids_ WF_GUARDED_BY(engineSideMutex_);
  // Users whose video was bound to the remote view and who have not gone offline, oldest
  // first: the last one is the user remoteVideoDrawn names. Bookkeeping for the page only;
  // every one of them stays bound. Guarded by engineSideMutex_.
  std::vector<korsu::rtc::uid_t> boundUids_ WF_GUARDED_BY(engineSideMutex_);

  // Guards remoteUids_, boundUids_, localUid_, shutdownBegun_, renderer_ and the engine
  // threads' reads of engine_. Held only for those reads and writes: never across an engine
  // call or a console line, so no other lock is taken under it (plugin/README.md, Locks).
  pp::Lock engineSideMutex_;
  // Set when the shutdown begins: from then on events neither touch remoteUids_ nor call
  // the engine.
  bool shutdownBegun_ WF_GUARDED_BY(engineSideMutex_) = false;

  // Whether the page gets call events (events="on"); set in Init before the engine exists.
  bool eventsOn_ = false;
  // The uid the engine joined with, for the page's "left" event. Guarded by
  // engineSideMutex_.
  korsu::rtc::uid_t localUid_ WF_GUARDED_BY(engineSideMutex_) = 0;
  // Call events on their way to the page; stopped when the shutdown begins.
  PageEvents pageEvents_;
};

}  // namespace corvale

#endif  // WF_PLUGIN_INSTANCE_ENGINE_INSTANCE_H_
