// For a mingw-w64 DLL that starts threads from its host's threads (the simulated engine
// starts its threads in calls from the host's main thread): when the DLL is unloaded, the
// unloading thread's winpthreads record and its TLS index go back (CleanUnload.cmake).
//
// Why: winpthreads' pthread_create gives the calling thread a record if it has none, for a
// thread winpthreads did not start: an event, a duplicate of the thread handle, and on first
// use a TLS index holding the record. Both stay until that thread ends, and the index for
// ever, so each load and unload left one TLS index and two handles behind. winpthreads
// itself gives a record back in its TLS callback when the thread ends; unloading, that
// callback is run here as if the unloading thread ended, and the index that it cleared, the
// one of winpthreads' records, is freed.
#include <windows.h>

// winpthreads' TLS callback, which gives back the record of a thread that ends.
extern "C" PIMAGE_TLS_CALLBACK __xl_f;

namespace {

constexpr DWORD kTlsSlots = 64 + 1024;  // TLS_MINIMUM_AVAILABLE and the expansion slots

void NTAPI ReleaseThreadRecordOnUnload(PVOID module, DWORD reason, PVOID reserved) {
  if (reason != DLL_PROCESS_DETACH || reserved != nullptr) {
    return;  // only FreeLibrary: at the end of the process everything goes anyway
  }
  static void* before[kTlsSlots];  // the loader runs one detach at a time
  const DWORD error = GetLastError();
  for (DWORD slot = 0; slot < kTlsSlots; ++slot) {
    before[slot] = TlsGetValue(slot);
  }
  __xl_f(module, DLL_THREAD_DETACH, nullptr);
  for (DWORD slot = 0; slot < kTlsSlots; ++slot) {
    if (before[slot] != nullptr && TlsGetValue(slot) == nullptr) {
      TlsFree(slot);  // the callback cleared the record's slot: winpthreads' index
    }
  }
  SetLastError(error);
}

}  // namespace

// After winpthreads' own callback (.CRT$XLF) in the DLL's list.
extern "C" __attribute__((section(".CRT$XLY"), used))
const PIMAGE_TLS_CALLBACK wf_release_thread_record_on_unload = &ReleaseThreadRecordOnUnload;
