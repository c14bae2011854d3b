// The record of every call the plugin made on the library's objects, in the order of entry.
#ifndef KORSURTC_SRC_CALL_LOG_H_
#define KORSURTC_SRC_CALL_LOG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korsurtc {

struct LoggedCall {
  int engine = 0;
  std::string line;
  bool hasStatus = false;
  int status = 0;
};

// Any thread; one mutex guards the entries.
class CallLog {
 public:
  static CallLog& get();

  // Appends a call at its entry; answers a ticket for end().
  uint64_t begin(int engine, std::string line);
  // Stores the status the call answered. A ticket from before clear() is ignored.
  void end(uint64_t ticket, int status);

  void clear();
  std::vector<LoggedCall> snapshot() const;
  bool entry(int index, LoggedCall* out) const;
  int size() const;
  int countWithPrefix(const std::string& prefix) const;

 private:
  CallLog() = default;
};

// One logged call: records the line at construction; answer() stores the status and returns it.
class LoggedCallScope {
 public:
  LoggedCallScope(int engine, std::string line)
      : ticket_(CallLog::get().begin(engine, std::move(line))) {}
  int answer(int status) {
    CallLog::get().end(ticket_, status);
    return status;
  }

 private:
  uint64_t ticket_;
};

// Argument texts of log lines.
namespace logtext {
std::string str(const char* text);     // "quoted" with C escapes, or null
std::string ptr(const void* pointer);  // ptr or null
std::string view(const void* view);    // null, LOCAL_VIEW, REMOTE_VIEW or 0x...
std::string boolean(bool value);       // true / false
std::string num(long long value);
std::string unum(unsigned long long value);
}  // namespace logtext

}  // namespace korsurtc

#endif  // KORSURTC_SRC_CALL_LOG_H_
