// This program's global operator new, which fails on demand on the calling thread only, so
// that a test can make allocation fail inside one call into the module while the host's other
// threads go on.
#ifndef WF_TESTS_OOM_FAILING_NEW_H_
#define WF_TESTS_OOM_FAILING_NEW_H_

#include <cstdint>

namespace wf_test {

// Allocations on this thread from the `first`-th one on (1 is the next) fail; with `only`,
// just that one. Disarmed by DisarmFailingNew.
void ArmFailingNew(int64_t first, bool only = false);
void DisarmFailingNew();
// Allocations made on this thread so far (failed ones included).
int64_t AllocationsOnThisThread();

// Fails allocations on this thread for its scope.
class NoMemoryScope {
 public:
  explicit NoMemoryScope(int64_t first = 1, bool only = false) { ArmFailingNew(first, only); }
  ~NoMemoryScope() { DisarmFailingNew(); }
  NoMemoryScope(const NoMemoryScope&) = delete;
  NoMemoryScope& operator=(const NoMemoryScope&) = delete;
};

}  // namespace wf_test

#endif  // WF_TESTS_OOM_FAILING_NEW_H_
