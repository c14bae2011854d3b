/*
 * Passes text to a descriptor through a background thread, so that callers don't wait for a slow
 * reader. Write queues under the lock, and the thread takes the whole queue at once and writes it
 * with the lock released. The destructor gives the remaining text a limited time to get out.
 */
#include "wfhost/output_writer.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace wfhost {
namespace {

constexpr size_t kMaxWaitingBytes = size_t{1} << 20;

// With the descriptor, not stdio, so that a write stuck here holds no lock of stdout that the
// end of the process would wait for.
void WriteAll(int fd, const std::string& text) {
  // One call may accept only part of the text, so this goes on from where the last one stopped.
  size_t at = 0;
  while (at < text.size()) {
#if defined(_WIN32)
    const int n = _write(fd, text.data() + at, static_cast<unsigned>(text.size() - at));
#else
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
#endif
    if (n <= 0) return;  // the reader is gone: nothing more can be shown
    at += static_cast<size_t>(n);
  }
}

}  // namespace

struct OutputWriter::State {
  explicit State(int out) : fd(out) {}
  const int fd;
  std::mutex mu;
  std::condition_variable wake;
  std::condition_variable drained;
  std::deque<std::string> texts;
  size_t waiting_bytes = 0;
  size_t dropped = 0;
  bool writing = false;
  bool done = false;

  // The writer thread.
  void Run() {
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      wake.wait(lock, [&] { return !texts.empty() || done; });
      if (texts.empty()) {
        drained.notify_all();
        if (done) return;
        continue;
      }
      std::string text;
      if (dropped > 0) {
        text =
            "(" + std::to_string(dropped) + " lines were dropped while the output was not read)\n";
        dropped = 0;
      }
      while (!texts.empty()) {
        text += texts.front();
        texts.pop_front();
      }
      waiting_bytes = 0;
      // While this is set, an empty queue does not mean that everything is out; the destructor
      // checks both.
      writing = true;
      lock.unlock();
      WriteAll(fd, text);
      lock.lock();
      writing = false;
      if (texts.empty()) drained.notify_all();
    }
  }
};

OutputWriter::OutputWriter(int fd) : state_(std::make_shared<State>(fd)) {
  // The detached thread holds its own reference to the state, which therefore outlives the
  // OutputWriter if a write is still stuck.
  std::thread([state = state_] { state->Run(); }).detach();
}

OutputWriter::~OutputWriter() {
  std::unique_lock<std::mutex> lock(state_->mu);
  state_->done = true;
  state_->wake.notify_all();
  // Gives up after one second, so a reader that has stopped cannot block the destructor forever.
  state_->drained.wait_for(lock, std::chrono::seconds(1),
                           [this] { return state_->texts.empty() && !state_->writing; });
}

void OutputWriter::Write(std::string text) {
  std::lock_guard<std::mutex> lock(state_->mu);
  // A text is dropped whole, never cut: with 1,048,000 bytes waiting, 576 more still fit and 577
  // do not.
  if (state_->waiting_bytes + text.size() > kMaxWaitingBytes) {
    ++state_->dropped;
    return;
  }
  state_->waiting_bytes += text.size();
  state_->texts.push_back(std::move(text));
  state_->wake.notify_one();
}

}  // namespace wfhost
