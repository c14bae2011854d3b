/*
 * Collects what a module does while it runs: console lines, posted messages, unknown interface
 * names, calls from the wrong thread and GL calls. Each kind has its own list, and the one mutex
 * mu_ guards all the lists and both listeners, so these methods can be called from different
 * threads. Readers get a copy of a list, which later additions don't change. Console lines and
 * messages are also passed to a listener, after they are stored and with the lock released.
 */
#include "recorder.h"

#include <algorithm>
#include <cstdio>

namespace wfhost {
namespace {
// Limits the lines on stderr, not the list of violations.
constexpr size_t kPrintedViolations = 200;
}

void Recorder::AddConsole(ConsoleEntry entry) {
  std::function<void(const ConsoleEntry&)> listener;
  {
    std::lock_guard<std::mutex> lock(mu_);
    console_.push_back(entry);
    // The listener is copied under the lock and called after it is released. It may therefore call
    // back into the recorder, which would deadlock on this non-recursive mutex if the lock were
    // still held. It also means a listener that was just replaced can still get one late call.
    listener = console_listener_;
  }
  if (listener) listener(entry);
}

std::vector<ConsoleEntry> Recorder::Console() const {
  std::lock_guard<std::mutex> lock(mu_);
  return console_;
}

void Recorder::ClearConsole() {
  std::lock_guard<std::mutex> lock(mu_);
  console_.clear();
}

void Recorder::SetConsoleListener(std::function<void(const ConsoleEntry&)> listener) {
  std::lock_guard<std::mutex> lock(mu_);
  console_listener_ = std::move(listener);
}

void Recorder::AddMessage(PostedMessage message) {
  std::function<void(const PostedMessage&)> listener;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Stored as a copy, because the listener below still needs the message.
    messages_.push_back(message);
    listener = message_listener_;
  }
  if (listener) listener(message);
}

std::vector<PostedMessage> Recorder::Messages() const {
  std::lock_guard<std::mutex> lock(mu_);
  return messages_;
}

void Recorder::SetMessageListener(std::function<void(const PostedMessage&)> listener) {
  std::lock_guard<std::mutex> lock(mu_);
  message_listener_ = std::move(listener);
}

void Recorder::ClearMessages() {
  std::lock_guard<std::mutex> lock(mu_);
  messages_.clear();
}

void Recorder::AddUnknownInterface(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  // A name asked for again is not added, so the list keeps the order of first requests. The search
  // and the insertion share one lock, or two threads could both add the same name.
  if (std::find(unknown_interfaces_.begin(), unknown_interfaces_.end(), name) ==
      unknown_interfaces_.end()) {
    unknown_interfaces_.push_back(name);
  }
}

std::vector<std::string> Recorder::UnknownInterfaces() const {
  std::lock_guard<std::mutex> lock(mu_);
  return unknown_interfaces_;
}

void Recorder::AddThreadViolation(const std::string& call) {
  size_t count;
  {
    std::lock_guard<std::mutex> lock(mu_);
    violations_.push_back(call);
    // Read under the same lock as the insertion, so that the printing below can go on without it.
    count = violations_.size();
  }
  // The 200th violation is still printed; the 201st is only stored and counted.
  if (count <= kPrintedViolations) {
    std::fprintf(stderr, "wfhost: %s called off the main plugin thread; not served\n",
                 call.c_str());
  }
}

int64_t Recorder::ThreadViolationCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int64_t>(violations_.size());
}

std::vector<std::string> Recorder::ThreadViolations() const {
  std::lock_guard<std::mutex> lock(mu_);
  return violations_;
}

void Recorder::AddGlCall(GlCall call) {
  std::lock_guard<std::mutex> lock(mu_);
  // No listener needs the call afterwards, so it is moved in and not copied.
  gl_calls_.push_back(std::move(call));
}

std::vector<GlCall> Recorder::GlCalls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return gl_calls_;
}

void Recorder::ClearGlCalls() {
  std::lock_guard<std::mutex> lock(mu_);
  gl_calls_.clear();
}

}  // namespace wfhost
