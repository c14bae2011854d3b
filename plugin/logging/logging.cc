#include "logging/logging.h"

#include <atomic>
#include <cstring>

#include "logging/utf8_line.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/lock.h"
#include "ppapi/cpp/var.h"

namespace corvale {
namespace {

constexpr std::size_t kLineBufferSize = 1024;  // 1023 characters and the terminator

pp::Lock g_log_mutex;
pp::Instance* g_target WF_GUARDED_BY(g_log_mutex) = nullptr;  // not owned
// Read without the lock: a racing change only decides whether one line is written.
std::atomic<bool> g_verbose{false};

}  // namespace

void LogFormatted(PP_LogLevel level, const char* format, va_list arguments) {
  char buffer[kLineBufferSize] = {};
  const int formatted = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  if (formatted < 0) {
    buffer[0] = '\0';  // an encoding error still makes its (empty) entry
  }
  const bool cutOff = formatted >= static_cast<int>(sizeof(buffer));
  // Page strings may hold bytes that are not UTF-8, and the cut may split a character: the
  // browser would make null of such a line. Made on the stack: a line is written also when
  // the heap is exhausted (the engine's threads log from calls that must not fail).
  char line[kLineBufferSize];
  const std::size_t length =
      WriteValidUtf8Line(buffer, std::strlen(buffer), line, kLineBufferSize - 1, cutOff);
  line[length] = '\0';
  pp::AutoLock lock(g_log_mutex);
  if (g_target) {
    g_target->LogToConsole(level, pp::Var(static_cast<const char*>(line)));
  }
}

void LogError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(PP_LOGLEVEL_ERROR, format, arguments);
  va_end(arguments);
}

void LogWarning(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(PP_LOGLEVEL_WARNING, format, arguments);
  va_end(arguments);
}

void LogVerbose(const char* format, ...) {
  if (!g_verbose.load(std::memory_order_relaxed)) {
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(PP_LOGLEVEL_LOG, format, arguments);
  va_end(arguments);
}

void SetLogTarget(pp::Instance* target, bool verbose) {
  pp::AutoLock lock(g_log_mutex);
  g_target = target;
  g_verbose.store(verbose, std::memory_order_relaxed);
}

void ClearLogTarget() {
  pp::AutoLock lock(g_log_mutex);
  g_target = nullptr;
}

}  // namespace corvale
