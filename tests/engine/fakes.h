// Plugin-side stand-ins for the engine tests: an event handler and a render factory that record
// what the engine does to them, with the thread each call came on.
#ifndef WF_TESTS_ENGINE_FAKES_H_
#define WF_TESTS_ENGINE_FAKES_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/rtc_engine.h"
#include "korsurtc/event_table.h"

namespace enginetest {

struct EventRecord {
  std::string name;
  std::string args;  // e.g. "1001,0" for onUserJoined(1001, 0)
  std::thread::id thread;
  bool onEngineThread;
};

// Records every event of the event list (korsurtc/event_table.h) by name, with its arguments
// as text (a stats record by its fields, a volume list by its entries).
class EventRecorder : public korsu::rtc::IRtcEngineEventHandler {
 public:
  virtual ~EventRecorder() = default;

  std::vector<EventRecord> events() const;
  std::vector<std::string> names() const;  // event names in order
  int count(const std::string& name) const;
  // Waits until `name` was seen at least `count` times.
  bool waitFor(const std::string& name, int count = 1, int timeoutMs = 5000) const;

  using uid_t = korsu::rtc::uid_t;
  using AudioVolumeInfo = korsu::rtc::AudioVolumeInfo;
  using RtcStats = korsu::rtc::RtcStats;
  using LocalVideoStats = korsu::rtc::LocalVideoStats;
  using RemoteVideoStats = korsu::rtc::RemoteVideoStats;
#define ENGINETEST_RECORDED_EVENT(number, name, params, args) void name params override;
  KORSURTC_EVENTS(ENGINETEST_RECORDED_EVENT)
#undef ENGINETEST_RECORDED_EVENT

 protected:
  mutable std::mutex mutex_;

 private:
  void record(const std::string& name, const std::string& args);

  mutable std::condition_variable changed_;
  std::vector<EventRecord> events_;
};

// Records every event; with an engine set, it also binds each decoded remote user to
// REMOTE_VIEW the way the plugin does (setupRemoteVideo from inside the event).
class RecordingHandler : public EventRecorder {
 public:
  void bindRemoteVideoOf(korsu::rtc::IRtcEngine* engine) { engine_ = engine; }
  std::vector<int> bindStatuses() const;

  void onFirstRemoteVideoDecoded(uid_t uid, int width, int height, int elapsed) override;

 private:
  std::vector<int> bindStatuses_;  // guarded by mutex_
  korsu::rtc::IRtcEngine* engine_ = nullptr;
};

// One delivered frame as the renderer saw it, read from its own copy.
struct FrameRecord {
  int width = 0, height = 0;
  int stride[3] = {0, 0, 0};
  int rotation = 0;
  bool mirrored = false;
  std::thread::id thread;
  uint8_t background[3] = {0, 0, 0};  // Y, U, V where the pattern shows its dominant colour
  unsigned counter = 0;               // the pattern's frame counter, read from the bottom cells
  uint32_t checksum = 0;              // of the packed picture, to tell frames apart
  std::vector<uint8_t> planes[3];     // packed copy of the picture (rows without padding)
  std::vector<uint8_t> padding;       // the bytes past the Y row ends, as delivered
};

struct RendererRecord {
  void* view = nullptr;
  korsu::media::IVideoSizeObserver* sizeObserver = nullptr;
  std::thread::id createdOn;
  int attaches = 0;
  bool released = false;
  std::thread::id releasedOn;
  std::vector<FrameRecord> frames;
  int copyFailures = 0;
};

// Makes recording renderers; records survive the renderers' release.
class RecordingFactory final : public korsu::media::IExternalVideoRenderFactory {
 public:
  RecordingFactory() = default;
  ~RecordingFactory();
  RecordingFactory(const RecordingFactory&) = delete;
  RecordingFactory& operator=(const RecordingFactory&) = delete;

  korsu::media::IExternalVideoRender* createRenderInstance(
      const korsu::media::VideoRenderContext& context) override;

  // Renderers made for `view`, in order.
  std::vector<RendererRecord> renderers(void* view) const;
  std::vector<RendererRecord> all() const;
  int frameCount(void* view) const;
  bool waitFrames(void* view, int count, int timeoutMs = 5000) const;
  bool waitRenderers(void* view, int count, int timeoutMs = 5000) const;
  // Waits until the `nth` renderer (0 first) made for `view` got `count` frames.
  bool waitRendererFrames(void* view, size_t nth, int count, int timeoutMs = 5000) const;
  // Latest frame delivered for `view`.
  FrameRecord lastFrame(void* view) const;
  // When set, deliverFrame answers this and records nothing.
  void setDeliverResult(int result);

  // Called by the renderers.
  void attached(size_t index);
  void released(size_t index);
  int delivered(size_t index, korsu::media::IVideoFrame* frame, int rotation, bool mirrored);

 private:
  // condition() runs with mutex_ held.
  bool waitUntil(const std::function<bool()>& condition, int timeoutMs) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RendererRecord> records_;
  bool overrideResult_ = false;
  int deliverResult_ = 0;
};

// Decodes the frame counter of the synthetic picture from a packed Y plane.
unsigned readCounter(const std::vector<uint8_t>& y, int width, int height);

}  // namespace enginetest

#endif  // WF_TESTS_ENGINE_FAKES_H_
