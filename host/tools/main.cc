// wrenfeather-host: loads the plugin module in the headless host, embeds elements, puts simulated
// users in their channels, sends page requests, prints the console as it comes and writes the
// plugin area as PNG. With no arguments: the demo call. `wrenfeather-host --help` lists the rest;
// `wrenfeather-host serve` serves pages in a browser instead (host/serve).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console_printer.h"
#include "demo_scenario.h"
#include "engine_library.h"
#include "options.h"
#include "platform.h"
#include "program_folder.h"
#include "request_file.h"
#include "wfhost/host.h"
#include "wfserve/serve.h"

namespace {

using namespace wfhost_tool;

int RunCall(const Options& options, const std::vector<wfhost::Value>& requests,
            ConsolePrinter* printer) {
  std::string error;
  // Declared before the Host, so it is closed after the Host has unloaded the module.
  const std::unique_ptr<EngineLibrary> engine =
      EngineLibrary::Prepare(options.module, options.engine, &error);
  if (!engine) {
    printer->Error(error);
    return kExitFailure;
  }
  // The module reads its appId setting when it loads.
  if (options.app_id && !SetEnvironment("WRENFEATHER_APP_ID", *options.app_id)) {
    printer->Error("cannot set WRENFEATHER_APP_ID");
    return kExitFailure;
  }

  wfhost::Host host;
  host.SetConsoleListener(
      [printer](const wfhost::ConsoleEntry& entry) { printer->ConsoleLine(entry); });
  const wfhost::Status loaded = host.LoadModule(engine->module_load_path());
  if (!loaded) {
    const bool staged = engine->module_load_path() != options.module;
    printer->Error(
        loaded.message +
        (staged ? " (the link to " + options.module + " beside the chosen engine)" : ""));
    return kExitFailure;
  }
  if (!engine->Attach(&error)) {
    printer->Error(error);
    return kExitFailure;
  }
  const std::string module_path = ResolvedPath(options.module, nullptr);
  printer->Note("module: " + (module_path.empty() ? options.module : module_path));
  if (engine->engine_path().empty()) {
    printer->Note("engine: none (the module loaded no engine library)");
  } else {
    printer->Note("engine: " + engine->engine_path() +
                  (engine->control()
                       ? ""
                       : " (no control interface: it lacks " + engine->missing_function() + ")"));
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
  if (options.serve) return wfserve::RunServe(*options.serve);

  ConsolePrinter printer(stdout, IsAnsiTerminal(stdout), options.colour);
  std::vector<wfhost::Value> requests;
  std::string error;
  if (!options.requests.empty() && !ReadRequestFile(options.requests, &requests, &error)) {
    printer.Error(error);
    return kExitUsage;
  }
  return RunCall(options, requests, &printer);
}
