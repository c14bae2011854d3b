#include "event_calls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "korsurtc/event_table.h"

namespace korsurtc {

namespace {

using korsu::rtc::AudioVolumeInfo;
using korsu::rtc::IRtcEngineEventHandler;
using korsu::rtc::LocalVideoStats;
using korsu::rtc::RemoteVideoStats;
using korsu::rtc::RtcStats;
using korsu::rtc::uid_t;

// The injected arguments, read in the event's order; missing values are 0 and "".
class EventArgs {
 public:
  EventArgs(std::vector<int64_t> ints, std::vector<std::optional<std::string>> strings)
      : ints_(std::move(ints)), strings_(std::move(strings)) {}

  int64_t next() { return nextInt_ < ints_.size() ? ints_[nextInt_++] : 0; }
  int integer() { return static_cast<int>(next()); }
  uid_t uid() { return static_cast<uid_t>(next()); }
  bool flag() { return next() != 0; }
  const char* text() {
    if (nextString_ >= strings_.size()) return "";
    const std::optional<std::string>& value = strings_[nextString_++];
    return value ? value->c_str() : nullptr;
  }
  size_t intCount() const { return ints_.size(); }
  void rewind() { nextInt_ = nextString_ = 0; }

 private:
  std::vector<int64_t> ints_;
  std::vector<std::optional<std::string>> strings_;
  size_t nextInt_ = 0;
  size_t nextString_ = 0;
};

using Invoker = void (*)(IRtcEngineEventHandler&, EventArgs&);

// Read<T>: one argument of type T, read from the injected values when constructed.
template <typename T>
struct Read;
template <>
struct Read<const char*> {
  explicit Read(EventArgs& a) : value(a.text()) {}
  const char* get() const { return value; }
  const char* value;
};
template <>
struct Read<int> {
  explicit Read(EventArgs& a) : value(a.integer()) {}
  int get() const { return value; }
  int value;
};
template <>
struct Read<uid_t> {
  explicit Read(EventArgs& a) : value(a.uid()) {}
  uid_t get() const { return value; }
  uid_t value;
};
template <>
struct Read<bool> {
  explicit Read(EventArgs& a) : value(a.flag()) {}
  bool get() const { return value; }
  bool value;
};
// A statistics record: its fields in order, the handler gets the record's address.
template <>
struct Read<const RtcStats*> {
  explicit Read(EventArgs& a) {
    stats.duration = static_cast<unsigned>(a.next());
    stats.txBytes = static_cast<unsigned>(a.next());
    stats.rxBytes = static_cast<unsigned>(a.next());
    stats.users = static_cast<unsigned>(a.next());
  }
  const RtcStats* get() const { return &stats; }
  RtcStats stats;
};
template <>
struct Read<const LocalVideoStats*> {
  explicit Read(EventArgs& a) {
    stats.sentBitrate = a.integer();
    stats.sentFrameRate = a.integer();
  }
  const LocalVideoStats* get() const { return &stats; }
  LocalVideoStats stats;
};
template <>
struct Read<const RemoteVideoStats*> {
  explicit Read(EventArgs& a) {
    stats.uid = a.uid();
    stats.delay = a.integer();
    stats.width = a.integer();
    stats.height = a.integer();
    stats.receivedBitrate = a.integer();
    stats.receivedFrameRate = a.integer();
  }
  const RemoteVideoStats* get() const { return &stats; }
  RemoteVideoStats stats;
};

// Whether every argument of an event is one Read<>; events with another shape (a list, a
// length that defaults) have their own invokers.
template <typename T, typename = void>
struct Readable : std::false_type {};
template <typename T>
struct Readable<T, std::void_t<decltype(sizeof(Read<T>))>> : std::true_type {};

// The event called with its arguments read in order: a braced list is evaluated left to
// right, unlike a call's arguments.
template <auto Event, typename... A>
void readEach(IRtcEngineEventHandler& h, EventArgs& a) {
  std::tuple<Read<A>...> args{Read<A>(a)...};
  std::apply([&h](const Read<A>&... read) { (h.*Event)(read.get()...); }, args);
}

template <auto Event, typename... A>
constexpr Invoker invokerOf(void (IRtcEngineEventHandler::*)(A...)) {
  if constexpr ((Readable<A>::value && ...)) {
    return &readEach<Event, A...>;
  } else {
    return nullptr;
  }
}

// Events whose injected values are not one per argument.
const std::map<std::string, Invoker>& ownInvokers() {
  static const std::map<std::string, Invoker> table = {
      {"onAudioVolumeIndication",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const unsigned count = static_cast<unsigned>(a.next());
         const int total = a.integer();
         const size_t pairs = a.intCount() > 2 ? (a.intCount() - 2) / 2 : 0;
         if (pairs == 0) {
           h.onAudioVolumeIndication(nullptr, count, total);
           return;
         }
         // Never shorter than the count the handler is told, so it reads only what exists.
         std::vector<AudioVolumeInfo> speakers(std::max<size_t>(pairs, std::min(count, 1u << 16)),
                                               AudioVolumeInfo{0, 0});
         for (size_t i = 0; i < pairs; ++i) {
           speakers[i].uid = a.uid();
           speakers[i].volume = static_cast<unsigned>(a.next());
         }
         h.onAudioVolumeIndication(speakers.data(), count, total);
       }},
      {"onStreamMessage",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int streamId = a.integer();
         const char* data = a.text();
         const bool lengthGiven = a.intCount() >= 3;
         const size_t length = lengthGiven ? static_cast<size_t>(a.next())
                                           : (data == nullptr ? 0 : std::strlen(data));
         h.onStreamMessage(uid, streamId, data, length);
       }},
  };
  return table;
}

// Every event of the list (event_table.h), by name.
const std::map<std::string, Invoker>& invokers() {
  static const std::map<std::string, Invoker> table = [] {
    std::map<std::string, Invoker> byName = ownInvokers();
#define KORSURTC_ADD_INVOKER(number, name, params, args)                                      \
  if (Invoker each = invokerOf<&IRtcEngineEventHandler::name>(&IRtcEngineEventHandler::name)) \
    byName.emplace(#name, each);
    KORSURTC_EVENTS(KORSURTC_ADD_INVOKER)
#undef KORSURTC_ADD_INVOKER
    return byName;
  }();
  return table;
}

}  // namespace

bool makeEventCall(const std::string& name, const int64_t* ints, int intCount,
                   const char* const* strings, int stringCount, EventCall* out) {
  auto found = invokers().find(name);
  if (found == invokers().end()) return false;
  std::vector<int64_t> intArgs;
  for (int i = 0; ints != nullptr && i < intCount; ++i) intArgs.push_back(ints[i]);
  std::vector<std::optional<std::string>> stringArgs;
  for (int i = 0; strings != nullptr && i < stringCount; ++i) {
    stringArgs.push_back(strings[i] == nullptr ? std::optional<std::string>()
                                               : std::optional<std::string>(strings[i]));
  }
  auto args = std::make_shared<EventArgs>(std::move(intArgs), std::move(stringArgs));
  const Invoker invoke = found->second;
  *out = [invoke, args](IRtcEngineEventHandler& handler) {
    args->rewind();
    invoke(handler, *args);
  };
  return true;
}

}  // namespace korsurtc
