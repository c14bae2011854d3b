// PageEvents: call events bound for the page, for an element with events="on". Engine threads
// add events; the main thread posts each one to the page as
// {"type": "Event", "event": NAME, KEY: VALUE, ...}, in the order they were added.
//
// Threads: Add runs on any thread (the engine's). The waiting events are taken over and posted
// by one callback on the main thread; another callback is made only when the first event
// arrives into an empty queue, so a flood of events costs one main-thread callback per batch.
// Stop and destruction run on the main thread.
// Bound: at most kMaxWaiting events wait; beyond that the newest are counted, not kept, and
// the page gets {"type": "Event", "event": "eventsDropped", "count": N} after the events kept.
#ifndef WF_PLUGIN_INSTANCE_PAGE_EVENTS_H_
#define WF_PLUGIN_INSTANCE_PAGE_EVENTS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "ppapi/cpp/completion_callback_factory.h"
#include "ppapi/cpp/lock.h"
#include "ppapi/cpp/thread_annotations.h"

namespace pp {
class Instance;
}

namespace corvale {

// One named argument of an event.
struct EventField {
  enum class Kind { kNumber, kBool, kText, kNull, kRecords };
  // One element of a kRecords list: numbers under literal keys, in this order.
  using Record = std::vector<std::pair<const char*, double>>;
  const char* key;  // a literal
  Kind kind;
  double number;                // kNumber: ints and uids are exact in a double
  bool flag;                    // kBool
  std::string text;             // kText: valid UTF-8 within kMaxTextBytes
  std::vector<Record> records;  // kRecords: an array of objects

  static EventField Number(const char* key, double value);
  static EventField Bool(const char* key, bool value);
  // A null text becomes ""; a text is made valid UTF-8 and cut at a character boundary
  // within kMaxTextBytes, as console lines are.
  static EventField Text(const char* key, const char* value);
  static EventField Null(const char* key);
  static EventField Records(const char* key, std::vector<Record> records);
};

struct PageEvent {
  const char* name;  // a literal
  std::vector<EventField> fields;
};

class PageEvents {
 public:
  static constexpr std::size_t kMaxWaiting = 4096;
  static constexpr std::size_t kMaxTextBytes = 1023;

  // Posts to the instance (not owned; it owns this object).
  explicit PageEvents(pp::Instance* instance);
  PageEvents(const PageEvents&) = delete;
  PageEvents& operator=(const PageEvents&) = delete;

  // Any thread. Nothing happens after Stop.
  void Add(PageEvent event);
  // Any thread: one event was lost before it could be added (out of memory). Counted with
  // the events dropped for a full queue.
  void NoteDropped() noexcept;
  // Main thread: events added from now on are discarded; those waiting are not posted.
  void Stop();

 private:
  // Main thread: posts what waits, oldest first. An event that cannot be posted for want of
  // memory is counted with the dropped ones.
  void Deliver(int32_t result);
  // Main thread: one event's message, and the message counting those dropped.
  void PostEvent(const PageEvent& event);
  void PostDroppedCount(std::size_t dropped);

  pp::Instance* const instance_;  // not owned
  // Guards waiting_, dropped_, scheduled_ and stopped_. Never held while posting or making
  // a callback, so the factory's lock is never taken under it.
  pp::Lock mutex_;
  std::deque<PageEvent> waiting_ WF_GUARDED_BY(mutex_);
  std::size_t dropped_ WF_GUARDED_BY(mutex_) = 0;
  bool scheduled_ WF_GUARDED_BY(mutex_) = false;  // a Deliver callback is on its way
  bool stopped_ WF_GUARDED_BY(mutex_) = false;
  pp::CompletionCallbackFactory<PageEvents> callbackFactory_;
};

}  // namespace corvale

#endif  // WF_PLUGIN_INSTANCE_PAGE_EVENTS_H_
