// Page messages into the real EngineInstance::HandleMessage, through the headless host as a
// browser delivers them, against a started call on the simulated engine. Each input is a few
// messages; after each one: no crash or sanitizer report, at most one response, and a
// response is exactly {"type": "Response", "command": ..., one result key}; the vars the
// message made are all released again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "page_values.h"
#include "korsurtc/control.h"
#include "ppapi/c/ppp.h"
#include "wfhost/host.h"

namespace {

struct Call {
  std::unique_ptr<wfhost::Host> host;
  PP_Instance instance = 0;
  int64_t vars = 0;  // live vars between messages
};

Call* g_call = nullptr;  // made once; lives for the fuzzer's whole run

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "page message fuzzer: %s\n", what.c_str());
  std::abort();
}

void CheckResponse(const wfhost::Value& response) {
  const wfhost::Value::Entries& entries = response.entries();
  if (!response.is_dict() || entries.size() != 3 || entries[0].first != "type" ||
      entries[0].second != wfhost::Value("Response") || entries[1].first != "command" ||
      !entries[1].second.is_string()) {
    Fail("malformed response " + response.ToString());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  setenv("WRENFEATHER_APP_ID", "fuzz-app", 1);
  korsurtc_reset();
  // A started call whose engine sends nothing of its own: no media engine (no renderer, no
  // frames), so every main-thread turn belongs to the message under test.
  korsurtc_withhold_interface(4, 1);
  g_call = new Call;
  g_call->host = std::make_unique<wfhost::Host>();
  const wfhost::Status loaded = g_call->host->LoadModule(
      wfhost::ModuleEntryPoints{PPP_InitializeModule, PPP_GetInterface, PPP_ShutdownModule},
      "fuzzed module");
  if (!loaded.ok) Fail(loaded.message);
  const wfhost::CreateInstanceResult created =
      g_call->host->CreateInstance({{"channel", "fuzz"}, {"logging", "on"}});
  if (!created.created) Fail("no instance: " + created.error);
  g_call->instance = created.instance;
  korsurtc_wait_idle(KORSURTC_LATEST_ENGINE, 5000);
  g_call->host->RunUntilIdle();
  // The device manager keeps the lists of its latest enumeration: counted once, here.
  g_call->host->PostMessageToInstance(
      g_call->instance, wfhost::Value::Dict({{"type", "Request"}, {"command", "GetAllDevices"}}));
  g_call->host->RunUntilIdle();
  g_call->vars = g_call->host->LiveVarCount();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  wfhost::Host& host = *g_call->host;
  const int messages = data.ConsumeIntegralInRange(1, 4);
  for (int i = 0; i < messages && (i == 0 || data.remaining_bytes() > 0); ++i) {
    const wfhost::Value message = wf_fuzz::ConsumeMessage(data);
    host.ClearPostedMessages();
    host.ClearConsoleEntries();
    if (!host.PostMessageToInstance(g_call->instance, message)) Fail("message not taken");
    host.RunUntilIdle();
    const std::vector<wfhost::Value> responses = host.MessagesFrom(g_call->instance);
    if (responses.size() > 1) Fail("more than one response to " + message.ToString());
    if (responses.size() == 1) CheckResponse(responses[0]);
    if (responses.empty() && host.ConsoleEntries().size() < 2) {
      // A message without a response writes its trace line and the fault that ended it.
      Fail("no response and no fault line for " + message.ToString());
    }
    if (host.LiveVarCount() != g_call->vars) {
      Fail("vars alive: " + std::to_string(host.LiveVarCount()) + " instead of " +
           std::to_string(g_call->vars) + " after " + message.ToString());
    }
  }
  if (host.StrayReferenceCount() != 0 || host.ThreadViolationCount() != 0) {
    Fail("stray references or thread violations");
  }
  // What the records hold is released within the input, so that the fuzzer's check for
  // leaks (more allocations than frees in one input) looks at the plugin alone.
  host.ClearPostedMessages();
  host.ClearConsoleEntries();
  korsurtc_log_clear();
  return 0;
}
