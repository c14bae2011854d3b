// A host that unloads and reloads the module in one process must get back what each load took:
// 200 rounds of load, one instance created and destroyed, unload, with the process's TLS
// indices and handles flat. (The static runtime once left one TLS index and two handles behind
// per round, and the 1,087th load ran out of TLS indices.)
#include <windows.h>

#include <chrono>

#include <gtest/gtest.h>

#include "wfhost/host.h"

namespace {

constexpr int kRounds = 200;

// The lowest free TLS index: it grows by one for every index a round leaves allocated.
DWORD LowestFreeTlsIndex() {
  const DWORD index = TlsAlloc();
  TlsFree(index);
  return index;
}

// Handles open in the process. Wine's GetProcessHandleCount answers 0, so the lowest free
// handle value is read as well: the handle table hands out its lowest free slot, which moves
// up by one slot for every handle left open below it.
struct HandleProbe {
  DWORD count = 0;
  uintptr_t lowestFree = 0;
};

HandleProbe ProbeHandles() {
  HandleProbe probe;
  GetProcessHandleCount(GetCurrentProcess(), &probe.count);
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  probe.lowestFree = reinterpret_cast<uintptr_t>(event);
  CloseHandle(event);
  return probe;
}

void LoadCreateDestroyUnload(wfhost::Host& host) {
  const wfhost::Status loaded = host.LoadModule(WF_MODULE_FILE);
  ASSERT_TRUE(loaded) << loaded.message;
  const wfhost::CreateInstanceResult created = host.CreateInstance({{"channel", "unload-cycles"}});
  ASSERT_TRUE(created.created) << created.error;
  host.ChangeView(created.instance, 320, 240);
  host.RunUntilIdle();
  host.DestroyInstance(created.instance);
  host.UnloadModule();
}

TEST(UnloadCycles, TlsIndicesAndHandlesStayFlat) {
  wfhost::Host host(wfhost::GraphicsBackend::kRecorder);
  // One round first: what the host and Wine make once (on the first load) is not a leak.
  LoadCreateDestroyUnload(host);
  if (HasFatalFailure()) return;
  const DWORD tlsBefore = LowestFreeTlsIndex();
  const HandleProbe handlesBefore = ProbeHandles();

  for (int round = 0; round < kRounds; ++round) {
    LoadCreateDestroyUnload(host);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }

  EXPECT_EQ(LowestFreeTlsIndex(), tlsBefore);
  // Handles of the last round may still be on their way back (threads that are ending): wait
  // for them, within a bound. Some handles stay that are no round's own: what the process
  // makes once, and the events that a contended lock of the runtime sometimes keeps (seen: up
  // to 26 in 200 rounds, 75 in 1,200, with or without unloading). A handle left per round would
  // be 200 of them, the two the runtime used to leave 400.
  const DWORD kNotPerRound = kRounds / 2;
  const auto settled = [&](const HandleProbe& probe) {
    return probe.count <= handlesBefore.count + kNotPerRound &&
           probe.lowestFree <= handlesBefore.lowestFree + kNotPerRound * sizeof(HANDLE);
  };
  HandleProbe handlesAfter = ProbeHandles();
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (!settled(handlesAfter) && GetTickCount64() < deadline) {
    SwitchToThread();
    handlesAfter = ProbeHandles();
  }
  EXPECT_LE(handlesAfter.count, handlesBefore.count + kNotPerRound);
  EXPECT_LE(handlesAfter.lowestFree, handlesBefore.lowestFree + kNotPerRound * sizeof(HANDLE))
      << "lowest free handle value before: " << handlesBefore.lowestFree;
}

}  // namespace
