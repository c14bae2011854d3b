// Debug-only checks of the wrapper layer. They abort in builds without NDEBUG and vanish
// (without evaluating their argument) in builds with it; our Release builds define NDEBUG.
#ifndef WF_PPAPI_CPP_LOGGING_H_
#define WF_PPAPI_CPP_LOGGING_H_

#include <cstdlib>

#ifdef NDEBUG
#define PP_DCHECK(condition) static_cast<void>(sizeof(!(condition)))
#define PP_NOTREACHED() static_cast<void>(0)
#else
// No message: the plugin writes nothing to stderr; a debugger shows the failing frame.
#define PP_DCHECK(condition) \
  do {                       \
    if (!(condition)) {      \
      std::abort();          \
    }                        \
  } while (false)
#define PP_NOTREACHED() std::abort()
#endif

#endif  // WF_PPAPI_CPP_LOGGING_H_
