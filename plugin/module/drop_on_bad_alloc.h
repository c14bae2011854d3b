// The guard of every call that the engine makes into the module: no exception may unwind into
// the engine's frames, and a failed allocation must not end the host's process. The work of
// such a call (a console line, an event for the page, a record) is dropped instead.
//
// Threads: any.
#ifndef WF_PLUGIN_MODULE_DROP_ON_BAD_ALLOC_H_
#define WF_PLUGIN_MODULE_DROP_ON_BAD_ALLOC_H_

#include <new>
#include <utility>

namespace corvale {

// Runs body(); answers false when it ran out of memory (what it had not done yet is dropped).
template <typename Body>
bool DropOnBadAlloc(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The same for a body with an answer: `dropped` when it ran out of memory.
template <typename Result, typename Body>
Result DropOnBadAlloc(Result dropped, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return dropped;
  }
}

}  // namespace corvale

#endif  // WF_PLUGIN_MODULE_DROP_ON_BAD_ALLOC_H_
