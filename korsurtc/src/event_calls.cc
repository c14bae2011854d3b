#include "event_calls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "korsurtc/event_table.h"
#include <korsurtc/control.h>

namespace korsurtc {

namespace {

using korsu::rtc::AudioVolumeInfo;
using korsu::rtc::IRtcEngineEventHandler;
using korsu::rtc::LocalVideoStats;
using korsu::rtc::RemoteVideoStats;
using korsu::rtc::RtcStats;
using korsu::rtc::uid_t;

// The injected arguments, read in the event's order; missing values are 0 and "".
// While checking (before the call is queued), each value is checked against the argument it
// becomes, and the first one that it cannot be is kept as the reason for refusing the call.
class EventArgs {
 public:
  EventArgs(std::vector<int64_t> ints, std::vector<std::optional<std::string>> strings)
      : ints_(std::move(ints)), strings_(std::move(strings)) {}

  // Any argument is one word: a value outside both int and unsigned cannot be passed.
  int64_t next() { return word(INT32_MIN, UINT32_MAX, "a word"); }
  int integer() { return static_cast<int>(word(INT32_MIN, INT32_MAX, "an int")); }
  uid_t uid() { return static_cast<uid_t>(word(0, UINT32_MAX, "an unsigned int")); }
  bool flag() { return next() != 0; }
  const char* text() {
    if (nextString_ >= strings_.size()) return "";
    const std::optional<std::string>& value = strings_[nextString_++];
    return value ? value->c_str() : nullptr;
  }
  size_t intCount() const { return ints_.size(); }
  void rewind() { nextInt_ = nextString_ = 0; }

  void startChecking() { checking_ = true; }
  void refuse(const std::string& why) {
    if (checking_ && problem_.empty()) problem_ = why;
  }
  const std::string& problem() const { return problem_; }

 private:
  int64_t word(int64_t low, int64_t high, const char* type) {
    if (nextInt_ >= ints_.size()) return 0;
    const int64_t value = ints_[nextInt_++];
    if (value < low || value > high) {
      refuse("ints[" + std::to_string(nextInt_ - 1) + "] = " + std::to_string(value) +
             " does not fit " + type + " argument (" + std::to_string(low) + " to " +
             std::to_string(high) + ")");
    }
    return value;
  }

  std::vector<int64_t> ints_;
  std::vector<std::optional<std::string>> strings_;
  size_t nextInt_ = 0;
  size_t nextString_ = 0;
  bool checking_ = false;
  std::string problem_;
};

// Takes every event with the interface's empty bodies: a dry run of an invoker checks its
// arguments without calling anyone.
class CheckingHandler final : public IRtcEngineEventHandler {};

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
         const unsigned count = a.uid();
         const int total = a.integer();
         const size_t pairs = a.intCount() > 2 ? (a.intCount() - 2) / 2 : 0;
         if (pairs == 0) {
           h.onAudioVolumeIndication(nullptr, count, total);
           return;
         }
         if (count > KORSURTC_MAX_SPEAKERS || pairs > KORSURTC_MAX_SPEAKERS) {
           a.refuse("at most " + std::to_string(KORSURTC_MAX_SPEAKERS) +
                    " speakers (speakerNumber " + std::to_string(count) + ", " +
                    std::to_string(pairs) + " given)");
           return;
         }
         // As long as the count the handler is told, or longer: it reads only what exists.
         std::vector<AudioVolumeInfo> speakers(std::max<size_t>(pairs, count),
                                               AudioVolumeInfo{0, 0});
         for (size_t i = 0; i < pairs; ++i) {
           speakers[i].uid = a.uid();
           speakers[i].volume = a.uid();
         }
         h.onAudioVolumeIndication(speakers.data(), count, total);
       }},
      {"onStreamMessage",
       [](IRtcEngineEventHandler& h, EventArgs& a) {
         const uid_t uid = a.uid();
         const int streamId = a.integer();
         const char* data = a.text();
         const bool lengthGiven = a.intCount() >= 3;
         const size_t length =
             lengthGiven ? static_cast<size_t>(a.uid()) : (data == nullptr ? 0 : std::strlen(data));
         if (length > (data == nullptr ? 0 : std::strlen(data))) {
           a.refuse("length " + std::to_string(length) + " is longer than the data");
           return;
         }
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

int makeEventCall(const std::string& name, const int64_t* ints, int intCount,
                  const char* const* strings, int stringCount, EventCall* out, std::string* why) {
  auto found = invokers().find(name);
  if (found == invokers().end()) {
    *why = "no event named \"" + name + "\"";
    return KORSURTC_ERR_UNKNOWN_EVENT;
  }
  std::vector<int64_t> intArgs;
  for (int i = 0; ints != nullptr && i < intCount; ++i) intArgs.push_back(ints[i]);
  std::vector<std::optional<std::string>> stringArgs;
  for (int i = 0; strings != nullptr && i < stringCount; ++i) {
    stringArgs.push_back(strings[i] == nullptr ? std::optional<std::string>()
                                               : std::optional<std::string>(strings[i]));
  }
  auto args = std::make_shared<EventArgs>(std::move(intArgs), std::move(stringArgs));
  const Invoker invoke = found->second;
  {
    EventArgs checked = *args;
    checked.startChecking();
    CheckingHandler nobody;
    invoke(nobody, checked);
    if (!checked.problem().empty()) {
      *why = name + ": " + checked.problem();
      return KORSURTC_ERR_INVALID_ARGUMENT;
    }
  }
  *out = [invoke, args](IRtcEngineEventHandler& handler) {
    args->rewind();
    invoke(handler, *args);
  };
  return KORSURTC_OK;
}

}  // namespace korsurtc
