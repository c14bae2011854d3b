// The host's records: console entries, posted messages, unknown interface names, thread
// violations and GL calls.
//
// Threads: any thread; one mutex guards every list. The console and message listeners are
// called after the lock is dropped, on the thread that wrote the entry.
#ifndef WFHOST_SRC_RECORDER_H_
#define WFHOST_SRC_RECORDER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "wfhost/records.h"

namespace wfhost {

class Recorder {
 public:
  void AddConsole(ConsoleEntry entry);
  std::vector<ConsoleEntry> Console() const;
  void ClearConsole();
  void SetConsoleListener(std::function<void(const ConsoleEntry&)> listener);

  void AddMessage(PostedMessage message);
  std::vector<PostedMessage> Messages() const;
  void ClearMessages();
  void SetMessageListener(std::function<void(const PostedMessage&)> listener);

  void AddUnknownInterface(const std::string& name);
  std::vector<std::string> UnknownInterfaces() const;

  // Also prints the call to stderr (the first few hundred only, to keep logs readable).
  void AddThreadViolation(const std::string& call);
  int64_t ThreadViolationCount() const;
  std::vector<std::string> ThreadViolations() const;

  void SetGlRecording(bool on) { gl_recording_.store(on, std::memory_order_relaxed); }
  bool gl_recording() const { return gl_recording_.load(std::memory_order_relaxed); }
  void AddGlCall(GlCall call);
  std::vector<GlCall> GlCalls() const;
  void ClearGlCalls();

 private:
  mutable std::mutex mu_;
  std::vector<ConsoleEntry> console_;                           // guarded by mu_
  std::function<void(const ConsoleEntry&)> console_listener_;   // guarded by mu_
  std::vector<PostedMessage> messages_;                         // guarded by mu_
  std::function<void(const PostedMessage&)> message_listener_;  // guarded by mu_
  std::vector<std::string> unknown_interfaces_;                 // guarded by mu_
  std::vector<std::string> violations_;                         // guarded by mu_
  std::vector<GlCall> gl_calls_;                                // guarded by mu_
  std::atomic<bool> gl_recording_{false};
};

}  // namespace wfhost

#endif  // WFHOST_SRC_RECORDER_H_
