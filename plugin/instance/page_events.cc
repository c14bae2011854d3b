#include "instance/page_events.h"

#include <new>
#include <utility>

#include "logging/utf8_line.h"
#include "module/drop_on_bad_alloc.h"
#include "module/main_thread.h"
#include "ppapi/cpp/core.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_array.h"
#include "ppapi/cpp/var_dictionary.h"

namespace corvale {

EventField EventField::Number(const char* key, double value) {
  return {key, Kind::kNumber, value, false, std::string(), {}};
}

EventField EventField::Bool(const char* key, bool value) {
  return {key, Kind::kBool, 0.0, value, std::string(), {}};
}

EventField EventField::Text(const char* key, const char* value) {
  if (!value) {
    return {key, Kind::kText, 0.0, false, std::string(), {}};
  }
  // Measured only up to one byte past the limit: the engine's text need not be short.
  std::size_t length = 0;
  while (length <= PageEvents::kMaxTextBytes && value[length] != '\0') {
    ++length;
  }
  const bool cutOff = length > PageEvents::kMaxTextBytes;
  return {key,
          Kind::kText,
          0.0,
          false,
          ValidUtf8Line(value, cutOff ? PageEvents::kMaxTextBytes : length,
                        PageEvents::kMaxTextBytes, cutOff),
          {}};
}

EventField EventField::Null(const char* key) {
  return {key, Kind::kNull, 0.0, false, std::string(), {}};
}

EventField EventField::Records(const char* key, std::vector<Record> records) {
  return {key, Kind::kRecords, 0.0, false, std::string(), std::move(records)};
}

PageEvents::PageEvents(pp::Instance* instance) : instance_(instance), callbackFactory_(this) {}

void PageEvents::Add(PageEvent event) {
  {
    pp::AutoLock lock(mutex_);
    if (stopped_) {
      return;
    }
    if (waiting_.size() >= kMaxWaiting) {
      ++dropped_;
      return;
    }
    waiting_.push_back(std::move(event));
    if (scheduled_) {
      return;
    }
    scheduled_ = true;
  }
  if (pp::Module* module = pp::Module::Get()) {
    try {
      module->core()->CallOnMainThread(0, callbackFactory_.NewCallback(&PageEvents::Deliver), 0);
    } catch (const std::bad_alloc&) {
      // No callback could be made: the event waits for the next one's delivery.
      pp::AutoLock lock(mutex_);
      scheduled_ = false;
    }
  }
}

void PageEvents::NoteDropped() noexcept {
  pp::AutoLock lock(mutex_);
  if (!stopped_) {
    ++dropped_;
  }
}

void PageEvents::Stop() {
  WF_DCHECK_MAIN_THREAD();
  pp::AutoLock lock(mutex_);
  stopped_ = true;
  // A Deliver already scheduled may still run after this; it then finds an empty queue and a zero
  // count and posts nothing.
  waiting_.clear();
  dropped_ = 0;
}

void PageEvents::Deliver(int32_t /*result*/) {
  WF_DCHECK_MAIN_THREAD();
  std::deque<PageEvent> events;
  std::size_t dropped;
  {
    pp::AutoLock lock(mutex_);
    scheduled_ = false;
    events.swap(waiting_);
    dropped = dropped_;
    dropped_ = 0;
  }
  for (const PageEvent& event : events) {
    // Out of memory the event is lost, and counted with the dropped ones.
    if (!DropOnBadAlloc([&] { PostEvent(event); })) {
      ++dropped;
    }
  }
  if (dropped > 0 && !DropOnBadAlloc([&] { PostDroppedCount(dropped); })) {
    pp::AutoLock lock(mutex_);
    dropped_ += dropped;  // told with the next delivery
  }
}

void PageEvents::PostEvent(const PageEvent& event) {
  pp::VarDictionary message;
  message.Set("type", "Event");
  message.Set("event", event.name);
  for (const EventField& field : event.fields) {
    switch (field.kind) {
      case EventField::Kind::kNumber:
        message.Set(field.key, pp::Var(field.number));
        break;
      case EventField::Kind::kBool:
        message.Set(field.key, pp::Var(field.flag));
        break;
      case EventField::Kind::kText:
        message.Set(field.key, pp::Var(field.text));
        break;
      case EventField::Kind::kNull:
        message.Set(field.key, pp::Var(pp::Var::Null()));
        break;
      case EventField::Kind::kRecords: {
        pp::VarArray records;
        for (const EventField::Record& record : field.records) {
          pp::VarDictionary entry;
          for (const auto& value : record) {
            entry.Set(value.first, pp::Var(value.second));
          }
          records.Set(records.GetLength(), entry);
        }
        message.Set(field.key, records);
        break;
      }
    }
  }
  instance_->PostMessage(message);
}

void PageEvents::PostDroppedCount(std::size_t dropped) {
  pp::VarDictionary message;
  message.Set("type", "Event");
  message.Set("event", "eventsDropped");
  message.Set("count", pp::Var(static_cast<double>(dropped)));
  instance_->PostMessage(message);
}

}  // namespace corvale
