#include "library_thread.h"

#include <utility>

#include "changes.h"

namespace korsurtc {

namespace {
thread_local bool tOnLibraryThread = false;
}  // namespace

LibraryThread::LibraryThread(std::function<void()> body) {
  countUp(Counter::kThreads);
  thread_ = std::thread([run = std::move(body)] {
    tOnLibraryThread = true;
    run();
    countDown(Counter::kThreads);
  });
}

LibraryThread& LibraryThread::operator=(LibraryThread&& other) noexcept {
  if (this != &other) {
    join();
    thread_ = std::move(other.thread_);
  }
  return *this;
}

LibraryThread::~LibraryThread() { join(); }

void LibraryThread::join() {
  if (!thread_.joinable()) return;
  // A thread cannot wait for itself; it ends on its own once its body returns.
  if (isCurrent()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool onLibraryThread() { return tOnLibraryThread; }

}  // namespace korsurtc
