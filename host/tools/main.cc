// wrenfeather-host: loads the plugin module in the headless host, embeds elements, puts simulated
// users in their channels, sends page requests, prints the console as it comes and writes the
// plugin area as PNG. With no arguments: the demo call. `wrenfeather-host --help` lists the rest.
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console_printer.h"
#include "demo_scenario.h"
#include "engine_library.h"
#include "options.h"
#include "request_file.h"
#include "wfhost/host.h"

namespace {

using namespace wfhost_tool;

std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

int RunCall(const Options& options, const std::vector<wfhost::Value>& requests, ConsolePrinter* printer) {
  std::string error;
  // Declared before the Host, so it is closed after the Host has unloaded the module.
  const std::unique_ptr<EngineLibrary> engine = EngineLibrary::Prepare(options.module, options.engine, &error);
  if (!engine) {
    printer->Error(error);
    return kExitFailure;
  }
  // The module reads its appId setting when it loads.
  if (options.app_id && setenv("WRENFEATHER_APP_ID", options.app_id->c_str(), 1) != 0) {
    printer->Error("cannot set WRENFEATHER_APP_ID");
    return kExitFailure;
  }

  wfhost::Host host;
  host.SetConsoleListener([printer](const wfhost::ConsoleEntry& entry) { printer->ConsoleLine(entry); });
  const wfhost::Status loaded = host.LoadModule(engine->module_load_path());
  if (!loaded) {
    const bool staged = engine->module_load_path() != options.module;
    printer->Error(loaded.message + (staged ? " (the link to " + options.module + " beside the chosen engine)" : ""));
    return kExitFailure;
  }
  if (!engine->Attach(&error)) {
    printer->Error(error);
    return kExitFailure;
  }
  char module_path[PATH_MAX];
  printer->Note("module: " + std::string(realpath(options.module.c_str(), module_path) ? module_path : options.module.c_str()));
  if (engine->engine_path().empty()) {
    printer->Note(std::string("engine: none (the module loaded no libKORSURTC.so)"));
  } else {
    printer->Note("engine: " + engine->engine_path() +
                  (engine->control() ? "" : " (no control interface: it lacks " + engine->missing_function() + ")"));
  }

  int status = kExitOk;
  {
    DemoScenario scenario(&host, &options, engine->control(), printer);
    status = scenario.SetUpEngine();
    if (status == kExitOk) status = scenario.EmbedElements();
    if (status == kExitOk) status = scenario.SendRequests(requests);
    if (status == kExitOk) status = scenario.Run();
    scenario.Finish();
  }
  host.UnloadModule();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const ParseOutcome parsed = ParseOptions(argc, argv, ProgramFolder(), &options);
  if (!parsed.run) return parsed.exit_status;

  ConsolePrinter printer(stdout, isatty(fileno(stdout)) != 0, options.colour);
  std::vector<wfhost::Value> requests;
  std::string error;
  if (!options.requests.empty() && !ReadRequestFile(options.requests, &requests, &error)) {
    printer.Error(error);
    return kExitUsage;
  }
  return RunCall(options, requests, &printer);
}
