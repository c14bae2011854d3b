// A thread of the library: marked so korsurtc_is_engine_thread() knows it, and counted.
#ifndef KORSURTC_SRC_LIBRARY_THREAD_H_
#define KORSURTC_SRC_LIBRARY_THREAD_H_

#include <functional>
#include <thread>

namespace korsurtc {

class LibraryThread {
 public:
  LibraryThread() = default;
  // Starts body on a new thread.
  explicit LibraryThread(std::function<void()> body);
  LibraryThread(LibraryThread&& other) noexcept = default;
  LibraryThread& operator=(LibraryThread&& other) noexcept;
  LibraryThread(const LibraryThread&) = delete;
  LibraryThread& operator=(const LibraryThread&) = delete;
  // Joins a thread still running (its owner must have told it to stop).
  ~LibraryThread();

  void join();
  bool isCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

 private:
  std::thread thread_;
};

// True on any thread a LibraryThread runs.
bool onLibraryThread();

}  // namespace korsurtc

#endif  // KORSURTC_SRC_LIBRARY_THREAD_H_
