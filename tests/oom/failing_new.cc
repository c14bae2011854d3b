/*
 * Replaces the global operator new and delete with versions over malloc and free, numbering each
 * thread's allocations so that a chosen one can fail. The replaced forms of new all go through
 * Allocate, and the throwing ones turn its null into std::bad_alloc.
 */
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace wf_test {
namespace {

thread_local int64_t t_allocations = 0;
thread_local int64_t t_failFrom = 0;  // 0: disarmed
thread_local bool t_failOnlyOne = false;

void* Allocate(std::size_t size) noexcept {
  const int64_t number = ++t_allocations;
  // Failed attempts are numbered too: with t_failFrom 5 and t_failOnlyOne set, allocation 5 fails
  // and 6 succeeds.
  if (t_failFrom != 0 && number >= t_failFrom && (!t_failOnlyOne || number == t_failFrom)) {
    return nullptr;
  }
  // malloc(0) may return null, which callers would take for a failure.
  return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
  void* memory = Allocate(size);
  if (!memory) {
    throw std::bad_alloc();
  }
  return memory;
}

}  // namespace

void ArmFailingNew(int64_t first, bool only) {
  // After 7 allocations, a `first` of 1 gives 8, the next one.
  t_failFrom = t_allocations + first;
  t_failOnlyOne = only;
}

void DisarmFailingNew() { t_failFrom = 0; }

int64_t AllocationsOnThisThread() { return t_allocations; }

}  // namespace wf_test

void* operator new(std::size_t size) { return wf_test::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return wf_test::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return wf_test::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return wf_test::Allocate(size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
