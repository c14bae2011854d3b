// pthread_once for the DLLs of the mingw-w64 (posix thread model) build, put in place of
// winpthreads' own by the linker (--wrap=pthread_once, CleanUnload.cmake).
//
// Why: the static libgcc registers the DLL's unwind tables while the DLL loads, and that takes
// a pthread_once. winpthreads' pthread_once gives the calling thread (the host's thread that
// loads the DLL, not one of ours) a thread record: a TLS index of its own, an event and a
// duplicate of the thread handle. Nothing gives those back when the DLL is unloaded, so each
// load and unload in one process left one TLS index and two handles behind, until the
// process ran out of TLS indices. This one keeps its whole state in the once word.
#include <windows.h>

namespace {

// winpthreads' pthread_once_t: a long, PTHREAD_ONCE_INIT (0) before the first call, 1 once
// the function has run; 2 while it runs here.
constexpr LONG kNotRun = 0;
constexpr LONG kDone = 1;
constexpr LONG kRunning = 2;

}  // namespace

extern "C" int __wrap_pthread_once(volatile LONG* once, void (*function)(void)) {
  for (;;) {
    const LONG state = InterlockedCompareExchange(once, kRunning, kNotRun);
    if (state == kDone) {
      return 0;
    }
    if (state == kNotRun) {
      try {
        function();
      } catch (...) {
        InterlockedExchange(once, kNotRun);  // as POSIX says: the next caller runs it again
        throw;
      }
      InterlockedExchange(once, kDone);
      return 0;
    }
    // Another thread runs it: a load-time or first-use initialization, short and rare.
    SwitchToThread();
  }
}
