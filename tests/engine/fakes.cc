/*
 * Records what an engine does to its event handler and render factory, so that a test can wait for
 * it and inspect it from another thread. The describe overloads turn an event's arguments into
 * text, which is appended under the recorder's mutex. Renderers forward their calls, with an
 * index, to the factory, which keeps one record per renderer and copies the pictures it is handed.
 * Wait conditions run with the same mutex held, and readers get copies. The factory must outlive
 * its renderers, which hold a plain pointer to it.
 */
#include "fakes.h"

#include <chrono>
#include <sstream>
#include <type_traits>

#include <korsurtc/control.h>

namespace enginetest {

namespace {

using korsu::rtc::uid_t;

template <typename... Args>
std::string joinArgs(const Args&... args) {
  std::ostringstream out;
  bool first = true;
  ((out << (first ? "" : ",") << args, first = false), ...);
  return out.str();
}

std::string text(const char* value) { return value == nullptr ? "(null)" : value; }

// One argument of an event as the record shows it.
std::string shown(const char* value) { return text(value); }
// Limited to arithmetic types, so that a pointer to some type without an overload fails to compile
// instead of being recorded as an address; a bool is recorded as 1 or 0.
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
T shown(T value) {
  return value;
}
std::string shown(const korsu::rtc::RtcStats* stats) {
  return stats == nullptr ? "null"
                          : joinArgs(stats->duration, stats->txBytes, stats->rxBytes, stats->users);
}
std::string shown(const korsu::rtc::LocalVideoStats* stats) {
  return stats == nullptr ? "null" : joinArgs(stats->sentBitrate, stats->sentFrameRate);
}
std::string shown(const korsu::rtc::RemoteVideoStats* stats) {
  return stats == nullptr ? "null"
                          : joinArgs(stats->uid, stats->delay, stats->width, stats->height,
                                     stats->receivedBitrate, stats->receivedFrameRate);
}

// An event's arguments as the record shows them, joined by commas.
template <typename... Args>
std::string describe(const Args&... args) {
  return joinArgs(shown(args)...);
}
// The volume list: whether there is one, the count, the total, then each entry.
std::string describe(const korsu::rtc::AudioVolumeInfo* speakers, unsigned int speakerNumber,
                     int totalVolume) {
  std::string args = joinArgs(speakers == nullptr ? "null" : "array", speakerNumber, totalVolume);
  // A null list with a nonzero count is recorded but not read: "null,2,90". Two real entries give,
  // say, "array,2,90,1001,40,1002,50".
  for (unsigned i = 0; speakers != nullptr && i < speakerNumber; ++i) {
    args += "," + joinArgs(speakers[i].uid, speakers[i].volume);
  }
  return args;
}
// A stream message: its data of the given length, not up to a NUL.
std::string describe(uid_t uid, int streamId, const char* data, size_t length) {
  return joinArgs(uid, streamId, data == nullptr ? "(null)" : std::string(data, length), length);
}

// Keeps an index rather than a reference to its record, because the factory's vector may
// reallocate when a further renderer is added.
class RecordingRenderer final : public korsu::media::IExternalVideoRender {
 public:
  RecordingRenderer(RecordingFactory* factory, size_t index) : factory_(factory), index_(index) {}

  void release() override {
    // Must come before the delete, which ends the life of factory_ and index_. Deleting itself
    // requires an object made with new, as createRenderInstance does.
    factory_->released(index_);
    delete this;
  }
  int attach() override {
    factory_->attached(index_);
    return 0;
  }
  int deliverFrame(korsu::media::IVideoFrame* frame, int rotation, bool mirrored) override {
    return factory_->delivered(index_, frame, rotation, mirrored);
  }

 private:
  RecordingFactory* const factory_;
  const size_t index_;
};

}  // namespace

// ---- EventRecorder ----------------------------------------------------------------------------

void EventRecorder::record(const std::string& name, const std::string& args) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(
        EventRecord{name, args, std::this_thread::get_id(), korsurtc_is_engine_thread() != 0});
  }
  changed_.notify_all();
}

std::vector<EventRecord> EventRecorder::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<std::string> EventRecorder::names() const {
  std::vector<std::string> out;
  for (const EventRecord& event : events()) out.push_back(event.name);
  return out;
}

int EventRecorder::count(const std::string& name) const {
  int n = 0;
  for (const EventRecord& event : events()) n += event.name == name ? 1 : 0;
  return n;
}

bool EventRecorder::waitFor(const std::string& name, int count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Tested before the first sleep too, so events already recorded count. It walks events_ itself
  // because count() would lock the same non-recursive mutex again. The result is false if the
  // timeout passes first.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    int n = 0;
    for (const EventRecord& event : events_) n += event.name == name ? 1 : 0;
    return n >= count;
  });
}

// args brings its own parentheses, so "describe args" becomes a call, and #name gives the event's
// name as a string: onUserJoined(1001, 0) is recorded as "onUserJoined" with "1001,0".
#define ENGINETEST_RECORDED_EVENT(number, name, params, args) \
  void EventRecorder::name params { record(#name, describe args); }
KORSURTC_EVENTS(ENGINETEST_RECORDED_EVENT)
#undef ENGINETEST_RECORDED_EVENT

// ---- RecordingHandler -------------------------------------------------------------------------

std::vector<int> RecordingHandler::bindStatuses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bindStatuses_;
}

void RecordingHandler::onFirstRemoteVideoDecoded(uid_t uid, int width, int height, int elapsed) {
  EventRecorder::onFirstRemoteVideoDecoded(uid, width, height, elapsed);
  if (engine_ == nullptr) return;
  korsu::rtc::RenderCanvas canvas{REMOTE_VIEW, 2, uid, 0};
  // Called without mutex_, since any event raised meanwhile needs it to be recorded. The status is
  // stored only afterwards, so a waitFor on this event may return before bindStatuses() shows it.
  const int status = engine_->setupRemoteVideo(&canvas);
  std::lock_guard<std::mutex> lock(mutex_);
  bindStatuses_.push_back(status);
}

// ---- RecordingFactory -------------------------------------------------------------------------

RecordingFactory::~RecordingFactory() = default;

korsu::media::IExternalVideoRender* RecordingFactory::createRenderInstance(
    const korsu::media::VideoRenderContext& context) {
  size_t index;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    RendererRecord record;
    record.view = context.view;
    record.sizeObserver = context.sizeObserver;
    record.createdOn = std::this_thread::get_id();
    records_.push_back(record);
    // Records are only ever appended, so the index stays valid after the renderer is released.
    index = records_.size() - 1;
  }
  changed_.notify_all();
  return new RecordingRenderer(this, index);
}

void RecordingFactory::attached(size_t index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++records_[index].attaches;
  }
  changed_.notify_all();
}

void RecordingFactory::released(size_t index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    records_[index].released = true;
    records_[index].releasedOn = std::this_thread::get_id();
  }
  changed_.notify_all();
}

int RecordingFactory::delivered(size_t index, korsu::media::IVideoFrame* frame, int rotation,
                                bool mirrored) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (overrideResult_) return deliverResult_;
  }
  // As the plugin does: work from an own copy of the lent frame.
  korsu::media::IVideoFrame* copy = nullptr;
  if (frame->copyFrame(&copy) < 0 || copy == nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++records_[index].copyFailures;
    return -1;
  }
  FrameRecord record;
  record.width = copy->width();
  record.height = copy->height();
  record.rotation = rotation;
  record.mirrored = mirrored;
  record.thread = std::this_thread::get_id();
  for (int p = 0; p < 3; ++p) {
    record.stride[p] = copy->stride(p);
    const int columns = p == 0 ? record.width : record.width / 2;
    const int rows = p == 0 ? record.height : record.height / 2;
    const uint8_t* plane = copy->buffer(p);
    for (int y = 0; y < rows; ++y) {
      const uint8_t* row = plane + static_cast<size_t>(y) * record.stride[p];
      record.planes[p].insert(record.planes[p].end(), row, row + columns);
      // With width 640 and a Y stride of 704, each row adds 64 padding bytes. The stride must not
      // be below the width, or the range would run backwards.
      if (p == 0)
        record.padding.insert(record.padding.end(), row + columns, row + record.stride[0]);
    }
  }
  uint32_t checksum = 2166136261u;  // FNV-1a over the three packed planes
  for (const auto& plane : record.planes) {
    for (uint8_t byte : plane) checksum = (checksum ^ byte) * 16777619u;
  }
  record.checksum = checksum;
  const int w = record.width, h = record.height;
  if (w >= 16 && h >= 16) {
    // Between the bars (rows below H/4) and the block (rows from about 5H/12 on).
    const int x = w / 2, y = (5 * h) / 16;
    // For 640x480 the sample is at x 320, y 150, and in the chroma planes at column 160, row 75.
    record.background[0] = record.planes[0][static_cast<size_t>(y) * w + x];
    record.background[1] = record.planes[1][static_cast<size_t>(y / 2) * (w / 2) + x / 2];
    record.background[2] = record.planes[2][static_cast<size_t>(y / 2) * (w / 2) + x / 2];
    record.counter = readCounter(record.planes[0], w, h);
  }
  copy->release();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<FrameRecord>& frames = records_[index].frames;
    if (!frames.empty()) {
      // Assigning a new vector frees the memory, which clear() would keep. Earlier frames were
      // emptied in their turn, so only a renderer's newest frame has planes; sizes, counters,
      // checksums and padding remain for the older ones.
      for (auto& plane : frames.back().planes) plane = std::vector<uint8_t>();  // keep one picture
    }
    frames.push_back(std::move(record));
  }
  changed_.notify_all();
  return 0;
}

void RecordingFactory::setDeliverResult(int result) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Nothing turns this off again: even a result of 0 stops the recording of later frames.
  overrideResult_ = true;
  deliverResult_ = result;
}

std::vector<RendererRecord> RecordingFactory::renderers(void* view) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<RendererRecord> out;
  for (const RendererRecord& record : records_) {
    if (record.view == view) out.push_back(record);
  }
  return out;
}

std::vector<RendererRecord> RecordingFactory::all() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

int RecordingFactory::frameCount(void* view) const {
  int count = 0;
  for (const RendererRecord& record : renderers(view))
    count += static_cast<int>(record.frames.size());
  return count;
}

bool RecordingFactory::waitUntil(const std::function<bool()>& condition, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The mutex is released while sleeping, which lets renderers record. A condition that called a
  // locking method such as frameCount would lock the mutex twice.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), condition);
}

bool RecordingFactory::waitFrames(void* view, int count, int timeoutMs) const {
  // The condition runs under mutex_, so it reads records_ directly.
  return waitUntil(
      [&] {
        int frames = 0;
        for (const RendererRecord& record : records_) {
          if (record.view == view) frames += static_cast<int>(record.frames.size());
        }
        return frames >= count;
      },
      timeoutMs);
}

bool RecordingFactory::waitRenderers(void* view, int count, int timeoutMs) const {
  return waitUntil(
      [&] {
        int renderers = 0;
        for (const RendererRecord& record : records_) renderers += record.view == view ? 1 : 0;
        return renderers >= count;
      },
      timeoutMs);
}

bool RecordingFactory::waitRendererFrames(void* view, size_t nth, int count, int timeoutMs) const {
  return waitUntil(
      [&] {
        size_t seen = 0;
        for (const RendererRecord& record : records_) {
          if (record.view != view) continue;
          // With renderers made for views A, B, A, nth 1 for A is the third record. Until that
          // renderer exists the condition is false and the wait goes on.
          if (seen++ == nth) return static_cast<int>(record.frames.size()) >= count;
        }
        return false;
      },
      timeoutMs);
}

FrameRecord RecordingFactory::lastFrame(void* view) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const FrameRecord* latest = nullptr;
  for (const RendererRecord& record : records_) {
    // Later records replace earlier ones, so this is the last frame of the most recently created
    // renderer that has any, even if an older renderer was served since.
    if (record.view == view && !record.frames.empty()) latest = &record.frames.back();
  }
  return latest == nullptr ? FrameRecord() : *latest;
}

unsigned readCounter(const std::vector<uint8_t>& y, int width, int height) {
  // At 640x480 this is row 449, and the cells are 40 wide, sampled at x 20, 60 and so on to 620.
  const int row = height - height / 16 - 1;
  const int cellWidth = width / 16;
  unsigned value = 0;
  for (int cell = 0; cell < 16; ++cell) {
    const int x = cell * cellWidth + cellWidth / 2;
    // The leftmost cell is the highest bit, so the value spans 0 to 65535; if only the 14th and
    // 16th cells are light, it is 5. A luma of exactly 128 reads as 0.
    value = (value << 1) | (y[static_cast<size_t>(row) * width + x] > 128 ? 1u : 0u);
  }
  return value;
}

}  // namespace enginetest
