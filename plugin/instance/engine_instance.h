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
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/adapter.h"
#include "engine/scoped_interface.h"
#include "instance/call_state.h"
#include "instance/page_events.h"
#include "module/main_thread.h"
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
constexpr engine::Uid LOCAL_UID = 0;
// The engine's render mode number of every canvas the instance passes; the drawing itself is
// the renderer's.
constexpr int CANVAS_RENDER_MODE = 2;

class EngineInstance : public pp::Instance,
                       public engine::IExternalVideoRenderFactory,
                       public engine::IRtcEngineEventHandler {
 public:
  // Sets nothing up: no engine exists before Init.
  explicit EngineInstance(PP_Instance instance);
  // Unbinds the remote and local video, stops the preview, leaves the channel, clears the
  // console target, frees the user list and the device manager, drops its share of the
  // renderer and gives the engine back, in this order.
  ~EngineInstance() override;

  // The element's attributes ("channel", "secret", "logging", "events", "remote"). Answers
  // whether the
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
  engine::IExternalVideoRender* createRenderInstance(
      engine::RenderContextRef context) noexcept override;

  // IRtcEngineEventHandler, on an engine thread (plugin/instance/engine_events.cc). The other
  // eight events keep the interface's empty default. The engine:: argument types are taken
  // from the engine header's own declarations (engine/adapter.h).
  void onChannelJoined(const char* channel, engine::Uid uid,
                       engine::JoinedWord elapsed) noexcept override;
  void onChannelRejoined(const char* channel, engine::Uid uid,
                         engine::RejoinedWord elapsed) noexcept override;
  void onWarning(int warn, const char* msg) noexcept override;
  void onError(int err, const char* msg) noexcept override;
  void onAudioVolumeIndication(engine::VolumeInfoArray speakers, unsigned int speakerNumber,
                               int totalVolume) noexcept override;
  void onLeaveChannel(engine::LeaveChannelStats stats) noexcept override;
  void onAudioDeviceStateChanged(const char* deviceId, int deviceType,
                                 int deviceState) noexcept override;
  void onAudioMixingFinished() noexcept override;
  void onVideoDeviceStateChanged(const char* deviceId, int deviceType,
                                 int deviceState) noexcept override;
  void onFirstLocalVideoFrame(int width, int height,
                              engine::FirstLocalVideoWord elapsed) noexcept override;
  void onFirstRemoteVideoDecoded(engine::Uid uid, int width, int height,
                                 engine::RemoteDecodedWord elapsed) noexcept override;
  void onVideoSizeChanged(engine::Uid uid, int width, int height,
                          engine::SizeChangedWord rotation) noexcept override;
  void onFirstRemoteVideoFrame(engine::Uid uid, int width, int height,
                               engine::FirstRemoteVideoWord elapsed) noexcept override;
  void onUserJoined(engine::Uid uid, engine::UserJoinedWord elapsed) noexcept override;
  void onUserOffline(engine::Uid uid, engine::UserOfflineWord reason) noexcept override;
  void onUserMuteAudio(engine::Uid uid, bool muted) noexcept override;
  void onUserMuteVideo(engine::Uid uid, bool muted) noexcept override;
  void onUserEnableVideo(engine::Uid uid, bool enabled) noexcept override;
  void onCameraReady() noexcept override;
  void onVideoStopped() noexcept override;
  void onConnectionLost() noexcept override;
  void onConnectionInterrupted() noexcept override;
  void onRefreshRecordingServiceStatus(int status) noexcept override;
  void onDataChannelError(engine::DataChannelWord0 uid, engine::DataChannelWord1 streamId, int code,
                          engine::DataChannelWord3 missed,
                          engine::DataChannelWord4 cached) noexcept override;
  void onMediaEngineLoadSuccess() noexcept override;
  void onMediaEngineStartCallSuccess() noexcept override;
  void onRequestChannelKey() noexcept override;
  void onFirstLocalAudioFrame(engine::FirstLocalAudioWord elapsed) noexcept override;
  void onFirstRemoteAudioFrame(engine::Uid uid,
                               engine::FirstRemoteAudioWord elapsed) noexcept override;

 private:
  // Start-up steps of Init, in the order it runs them.
  void ConfigureVideo(int videoProfile) WF_RUN_ON_MAIN_THREAD;
  void Join(const std::string& key, const std::string& channel, EncryptionType type,
            const std::string& secret) WF_RUN_ON_MAIN_THREAD;
  void StartLocalVideo() WF_RUN_ON_MAIN_THREAD;
  void ConfigureEncryption(EncryptionType type, const std::string& secret) WF_RUN_ON_MAIN_THREAD;
  // Shutdown steps of the destructor.
  void StopRemoteVideos() WF_RUN_ON_MAIN_THREAD;
  void StopLocalVideo() WF_RUN_ON_MAIN_THREAD;
  // Any thread: adds the event for the page when events="on".
  void PostEvent(PageEvent event);
  // createRenderInstance's work, which may run out of memory.
  engine::IExternalVideoRender* MakeRenderProxy(const engine::VideoRenderContext& context);
  // Runs an event handler's body; when it runs out of memory, the rest is dropped and counted.
  template <typename Body>
  void OnEngineThread(Body&& body) noexcept;

  // ---- Failures for the page (plugin/instance/failures.cc) ----
  // Any thread: the status check of one engine operation (`operation` its bare name, `call`
  // the text of the console line); a failure also goes to the page.
  void CheckStatus(int status, const char* call, const char* operation);
  // Any thread: with events="on", posts {"event": "failed", "operation", "status",
  // "description"} and keeps it as the call's last failure. Nothing otherwise.
  void ReportFailure(const char* operation, int status, const char* description);
  // Main thread, in Init: how the device manager and the renderer report their failures to
  // the page; empty without events="on". The renderer's is called on the main thread only,
  // and the shutdown takes it back before the renderer may outlive this instance.
  std::function<void(const char* operation, int status)> DeviceFailureSink();
  std::function<void(const char* operation, int status, const char* description)>
  RenderFailureSink();

  // ---- remote="latest" (plugin/instance/engine_events.cc) ----
  // Engine thread: binds the user's video to the remote view (nullptr view: unbinds it).
  void BindRemote(engine::IRtcEngine* engine, engine::Uid uid, engine::View view);

  // Given back with release(false), which stops every engine thread first, at the very end
  // of the shutdown. Null until Init
  // creates it. Written on the main thread only; engine threads read it only under
  // engineSideMutex_ while shutdownBegun_ is false. Not annotated as guarded: the main
  // thread reads it without the lock, which is sound because only the main thread writes it,
  // and only before the engine has threads (Init) or after shutdownBegun_ was set under the
  // lock (the shutdown), so no engine thread reads it then.
  ScopedInterface<engine::IRtcEngine> engine_;
  // Shared with the RenderProxy objects handed to the engine, which may keep it beyond this
  // instance. Empty until Init. Read (copied) and written only under engineSideMutex_.
  std::shared_ptr<VideoRenderer> renderer_ WF_GUARDED_BY(engineSideMutex_);
  // Owned; null until Init (and in a refused instance).
  std::unique_ptr<DeviceManager> deviceManager_ WF_GUARDED_BY_MAIN_THREAD;
  // Remote users in the channel, in arrival order; duplicates allowed. Guarded by
  // engineSideMutex_: written by join and offline events, walked by the shutdown.
  std::list<engine::Uid> remoteUids_ WF_GUARDED_BY(engineSideMutex_);
  // Users whose video was bound to the remote view and who have not gone offline, oldest
  // first: the last one is the user remoteVideoDrawn names. Bookkeeping for the page only;
  // every one of them stays bound. Guarded by engineSideMutex_.
  std::vector<engine::Uid> boundUids_ WF_GUARDED_BY(engineSideMutex_);

  // Guards remoteUids_, boundUids_, localUid_, shutdownBegun_, renderer_ and the engine
  // threads' reads of engine_. Held only for those reads and writes: never across an engine
  // call or a console line, so no other lock is taken under it (plugin/README.md, Locks).
  pp::Lock engineSideMutex_;
  // Set when the shutdown begins: from then on events neither touch remoteUids_ nor call
  // the engine.
  bool shutdownBegun_ WF_GUARDED_BY(engineSideMutex_) = false;

  // Whether the page gets call events (events="on"); set in Init before the engine exists.
  bool eventsOn_ = false;
  // remote="latest": only the latest bound user still in the channel stays bound, and the
  // upper half is cleared when nobody is left. Set in Init before the engine exists.
  bool latestOnly_ = false;
  // How the call stands, for GetCallState (events="on").
  CallState callState_;
  // The uid the engine joined with, for the page's "left" event. Guarded by
  // engineSideMutex_.
  engine::Uid localUid_ WF_GUARDED_BY(engineSideMutex_) = 0;
  // Call events on their way to the page; stopped when the shutdown begins.
  PageEvents pageEvents_;
};

}  // namespace corvale

#endif  // WF_PLUGIN_INSTANCE_ENGINE_INSTANCE_H_
