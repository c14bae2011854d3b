// The module's console logger: three printf-style print functions, one console entry per
// call, at most 1023 characters, written to the console of the one module-wide target
// instance. Lines are dropped while there is no target; LogVerbose lines also while the
// module-wide verbose flag is off.
//
// Threads: the print functions may be called from any thread (the main thread and the
// engine's threads). The log mutex makes reading the target and the console call one unit;
// it is the innermost lock: nothing else is locked while it is held. SetLogTarget and
// ClearLogTarget run on the main thread (instance start-up and destruction).
#ifndef WF_PLUGIN_LOGGING_LOGGING_H_
#define WF_PLUGIN_LOGGING_LOGGING_H_

#include <cstdarg>
#include <cstdio>

#include "ppapi/c/ppb_console.h"

#if defined(__MINGW32__)
#define WF_PRINTF_FORMAT(format_index, first_arg) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, first_arg)))
#elif defined(__GNUC__)
#define WF_PRINTF_FORMAT(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))
#else
#define WF_PRINTF_FORMAT(format_index, first_arg)
#endif

namespace pp {
class Instance;
}

namespace corvale {

// Level 3 (error).
void LogError(const char* format, ...) WF_PRINTF_FORMAT(1, 2);
// Level 2 (warning).
void LogWarning(const char* format, ...) WF_PRINTF_FORMAT(1, 2);
// Level 1 (log). With the verbose flag off it returns at once: no formatting, no lock.
void LogVerbose(const char* format, ...) WF_PRINTF_FORMAT(1, 2);

// The shared body of the three: formats into a zeroed 1024-byte stack buffer (output past
// 1023 bytes is cut off), makes the text valid UTF-8 within those 1023 bytes (a character
// cut in two is dropped, other ill-formed bytes become U+FFFD), then, under the log mutex,
// writes one entry to the target. The line is made on the stack: nothing of its own is
// allocated, so it is written also when the heap is exhausted.
void LogFormatted(PP_LogLevel level, const char* format, va_list arguments) WF_PRINTF_FORMAT(2, 0);

// Under the log mutex: the instance whose console receives every line (not owned), and
// whether LogVerbose lines are written.
void SetLogTarget(pp::Instance* target, bool verbose);
// Under the log mutex: no target any more. The verbose flag keeps its value.
void ClearLogTarget();

}  // namespace corvale

#endif  // WF_PLUGIN_LOGGING_LOGGING_H_
