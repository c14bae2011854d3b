/*
 * Keeps one process-wide list of calls behind a mutex, each entry appended when its call starts
 * and completed once the status is known. begin() answers a ticket built from the current
 * generation and the entry's index, and end() uses it to find the entry again. clear() empties the
 * list and moves to a new generation, so tickets of calls still running stop matching. Readers get
 * copies made under the lock. The logtext functions turn arguments into text for a line.
 */
#include "call_log.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "changes.h"

namespace korsurtc {

namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LoggedCall> calls;
  uint64_t generation = 0;  // bumped by clear(); upper half of a ticket
};

LogState& state() {
  static LogState* instance = new LogState();  // never destroyed: threads may outlive statics
  return *instance;
}

uint64_t makeTicket(uint64_t generation, size_t index) {
  // Generation 2 and index 5 give 0x200000005; end() takes it apart with the same shift and mask.
  return (generation << 32) | static_cast<uint64_t>(index & 0xffffffffu);
}

}  // namespace

CallLog& CallLog::get() {
  static CallLog instance;
  return instance;
}

uint64_t CallLog::begin(int engine, std::string line) {
  LogState& s = state();
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    LoggedCall call;
    call.engine = engine;
    call.line = std::move(line);
    s.calls.push_back(std::move(call));
    ticket = makeTicket(s.generation, s.calls.size() - 1);
  }
  // Called after the block above has released the mutex, because a woken wait may call
  // countWithPrefix(), which locks it again.
  notifyChange();
  return ticket;
}

void CallLog::end(uint64_t ticket, int status) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The ticket holds only the low 32 bits of the generation, hence the mask. Without this test a
  // late end() could put its status on a newer entry that took over the index.
  if ((ticket >> 32) != (s.generation & 0xffffffffu)) return;
  size_t index = static_cast<size_t>(ticket & 0xffffffffu);
  if (index >= s.calls.size()) return;
  s.calls[index].hasStatus = true;
  s.calls[index].status = status;
}

void CallLog::clear() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.calls.clear();
  ++s.generation;
}

std::vector<LoggedCall> CallLog::snapshot() const {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.calls;
}

bool CallLog::entry(int index, LoggedCall* out) const {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (index < 0 || static_cast<size_t>(index) >= s.calls.size()) return false;
  *out = s.calls[static_cast<size_t>(index)];
  return true;
}

int CallLog::size() const {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return static_cast<int>(s.calls.size());
}

int CallLog::countWithPrefix(const std::string& prefix) const {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  int count = 0;
  for (const LoggedCall& call : s.calls) {
    // compare() stops at the end of the line, so a line shorter than the prefix is unequal, and an
    // empty prefix counts every entry.
    if (call.line.compare(0, prefix.size(), prefix) == 0) ++count;
  }
  return count;
}

namespace logtext {

std::string str(const char* text) {
  if (text == nullptr) return "null";
  std::string out = "\"";
  for (const char* p = text; *p != '\0'; ++p) {
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass the c < 0x20 test; UTF-8
    // text is copied unchanged.
    unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string ptr(const void* pointer) { return pointer == nullptr ? "null" : "ptr"; }

std::string view(const void* view) {
  const intptr_t value = reinterpret_cast<intptr_t>(view);
  if (value == 0) return "null";
  if (value == -1) return "LOCAL_VIEW";
  if (value == -2) return "REMOTE_VIEW";
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(view)));
  return text;
}

std::string boolean(bool value) { return value ? "true" : "false"; }

std::string num(long long value) { return std::to_string(value); }

std::string unum(unsigned long long value) { return std::to_string(value); }

}  // namespace logtext

}  // namespace korsurtc
