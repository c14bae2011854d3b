/*
 * Size reports are logged, appended to one list under a mutex and then announced through
 * notifyChange(), so whoever wakes up finds the new entry in sizeChanges(). The same state owns
 * the observers.
 */
#include "size_observer.h"

#include <deque>
#include <memory>
#include <mutex>

#include "call_log.h"
#include "changes.h"

namespace korsurtc {

namespace {

struct ObserverState {
  std::mutex mutex;
  std::deque<std::unique_ptr<SizeObserver>> observers;
  std::vector<korsurtc_size_change> changes;
};

ObserverState& state() {
  static ObserverState* instance = new ObserverState();  // outlives every renderer
  return *instance;
}

}  // namespace

void SizeObserver::sizeChanged(int width, int height) {
  LoggedCallScope call(engine_, "sizeObserver.sizeChanged(" + logtext::num(width) + ", " +
                                    logtext::num(height) + ")");
  {
    ObserverState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.changes.push_back(korsurtc_size_change{engine_, stream_, uid_, width, height});
  }
  notifyChange();
}

SizeObserver* makeSizeObserver(int engine, int stream, unsigned uid) {
  ObserverState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.observers.push_back(std::make_unique<SizeObserver>(engine, stream, uid));
  // The raw pointer stays valid as the deque grows, because the deque holds unique_ptrs and
  // nothing here removes one.
  return s.observers.back().get();
}

std::vector<korsurtc_size_change> sizeChanges() {
  ObserverState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Returned by value, so the caller's list is unaffected by later reports.
  return s.changes;
}

void clearSizeChanges() {
  ObserverState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Only the reports go; the observers stay, since renderers may still call them.
  s.changes.clear();
}

}  // namespace korsurtc
