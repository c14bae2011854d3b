// Thread-specific keys for the DLLs of the mingw-w64 (posix thread model) build, put in place
// of winpthreads' own by the linker (--wrap, CleanUnload.cmake). Their one user is libgcc's
// emulated TLS, behind every thread_local and the C++ runtime's exception state.
//
// Why: winpthreads keeps a thread's key values in a record of that thread, which it makes on
// first use for a thread it did not start (the host's): a TLS index of its own, an event and
// a duplicate of the thread handle. The record goes only when the thread ends, and the index
// never, so every load and unload in one process left them behind. Here each key is a fiber
// local storage index: a thread's values go when it ends, and unloading the DLL frees the
// indices, which ends the values of every thread still running.
#include <windows.h>

#include <cerrno>

namespace {

using Destructor = void (*)(void*);

// emulated TLS makes one key; the C++ runtime none.
constexpr unsigned kMaxKeys = 4;

struct Key {
  DWORD index = FLS_OUT_OF_INDEXES;  // set once, before the key is handed out
  Destructor destructor = nullptr;
};

Key g_keys[kMaxKeys];
volatile LONG g_keyCount = 0;
volatile LONG g_unloading = 0;  // the DLL is being unloaded: the indices are gone

// The callback of key N: Windows passes the value alone.
template <unsigned N>
void NTAPI RunDestructor(void* value) {
  if (g_keys[N].destructor) {
    g_keys[N].destructor(value);
  }
}

constexpr PFLS_CALLBACK_FUNCTION kCallbacks[kMaxKeys] = {&RunDestructor<0>, &RunDestructor<1>,
                                                         &RunDestructor<2>, &RunDestructor<3>};

// Unloading (FreeLibrary, not the end of the process): every index goes back, which runs the
// destructors of the values still set on any thread.
void NTAPI FreeKeysOnUnload(PVOID /*module*/, DWORD reason, PVOID reserved) {
  if (reason != DLL_PROCESS_DETACH || reserved != nullptr) {
    return;
  }
  InterlockedExchange(&g_unloading, 1);
  const LONG count = g_keyCount < static_cast<LONG>(kMaxKeys) ? g_keyCount : kMaxKeys;
  for (LONG n = 0; n < count; ++n) {
    if (g_keys[n].index != FLS_OUT_OF_INDEXES) {
      FlsFree(g_keys[n].index);
      g_keys[n].index = FLS_OUT_OF_INDEXES;
    }
  }
}

}  // namespace

// A TLS callback of the DLL, after winpthreads' own (.CRT$XLF).
extern "C" {
__attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK wf_free_keys_on_unload =
    &FreeKeysOnUnload;

int __wrap_pthread_key_create(unsigned* key, Destructor destructor) {
  const LONG n = InterlockedIncrement(&g_keyCount) - 1;
  if (n >= static_cast<LONG>(kMaxKeys)) {
    return EAGAIN;
  }
  g_keys[n].destructor = destructor;
  g_keys[n].index = FlsAlloc(kCallbacks[n]);
  if (g_keys[n].index == FLS_OUT_OF_INDEXES) {
    return EAGAIN;
  }
  *key = static_cast<unsigned>(n);
  return 0;
}

int __wrap_pthread_key_delete(unsigned key) {
  if (key >= kMaxKeys || g_keys[key].index == FLS_OUT_OF_INDEXES) {
    return EINVAL;
  }
  g_keys[key].destructor = nullptr;  // POSIX: deleting runs no destructor
  FlsFree(g_keys[key].index);
  g_keys[key].index = FLS_OUT_OF_INDEXES;
  return 0;
}

void* __wrap_pthread_getspecific(unsigned key) {
  if (key >= kMaxKeys || g_keys[key].index == FLS_OUT_OF_INDEXES) {
    return nullptr;
  }
  return FlsGetValue(g_keys[key].index);
}

int __wrap_pthread_setspecific(unsigned key, const void* value) {
  if (g_unloading) {
    return 0;  // the DLL's last code on its way out: nothing may be kept any more
  }
  if (key >= kMaxKeys || g_keys[key].index == FLS_OUT_OF_INDEXES) {
    return EINVAL;
  }
  return FlsSetValue(g_keys[key].index, const_cast<void*>(value)) ? 0 : ENOMEM;
}
}
