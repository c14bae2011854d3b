#include "wfserve/serve.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_hub.h"
#include "bridge_protocol.h"
#include "http_server.h"
#include "simulated_peers.h"
#include "wfhost/host.h"
#include "wfhost/output_writer.h"
#include "wfhost/terminal_text.h"
#include "wfserve/option_values.h"

namespace wfserve {
namespace {

volatile std::sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

// One line at a time on stdout, from any thread, through a writer of its own (an output that is
// not read holds up neither the network thread nor the main loop). Page text is shown with its
// control characters escaped.
class Printer {
 public:
  Printer() : writer_(1) {}
  void Line(const std::string& text) { writer_.Write(wfhost::TerminalText(text) + '\n'); }

 private:
  wfhost::OutputWriter writer_;
};

}  // namespace

int RunServe(const ServeOptions& options) {
  Printer printer;
  const std::filesystem::path web = options.web.empty()
                                        ? std::filesystem::path(WFSERVE_DEFAULT_WEB_DIR)
                                        : std::filesystem::path(options.web);
  const std::filesystem::path folder = options.folder.empty()
                                           ? std::filesystem::path(web / "demo")
                                           : std::filesystem::path(options.folder);

  // Checked as the command line was read (AddServeCommand); read again here into values.
  std::vector<UserValues> users(options.users.size());
  std::vector<FailValues> fails(options.fails.size());
  std::string refused;
  for (size_t i = 0; i < users.size() && refused.empty(); ++i) {
    const std::string error = ParseUserOption(options.users[i], kCommandLineVideo, &users[i]);
    if (!error.empty()) refused = "--user '" + options.users[i] + "': " + error;
  }
  for (size_t i = 0; i < fails.size() && refused.empty(); ++i) {
    const std::string error = ParseFailOption(options.fails[i], &fails[i]);
    if (!error.empty()) refused = "--fail '" + options.fails[i] + "': " + error;
  }
  if (!refused.empty()) {
    std::fprintf(stderr, "wrenfeather-host serve: %s\n", refused.c_str());
    return 2;
  }

  wfhost::Host host;
  const wfhost::Status loaded = host.LoadModule(options.module);
  if (!loaded) {
    std::fprintf(stderr, "wrenfeather-host serve: %s\n", loaded.message.c_str());
    return 1;
  }

  std::unique_ptr<SimulatedPeers> peers;
  {
    std::string why;
    peers = SimulatedPeers::Attach(
        [&printer](const std::string& line) { printer.Line(line); }, options.simulated_peer, users,
        [&host](std::function<void()> task) { host.PostTask(std::move(task)); }, &why);
    if (!peers) printer.Line("no simulated peer, no scenarios: " + why);
    if (peers) peers->SetStall([&host](std::chrono::milliseconds d) { host.StallMainThread(d); });
  }
  // Pages name clips in the page folder, then in --clips.
  if (peers) {
    std::string why;
    if (!peers->AddClipFolder(folder, &why)) printer.Line("no clips from the page folder: " + why);
    if (!options.clips.empty() && !peers->AddClipFolder(options.clips, &why)) {
      std::fprintf(stderr, "wrenfeather-host serve: --clips: %s\n", why.c_str());
      peers.reset();
      host.UnloadModule();
      return 2;
    }
  }
  for (const FailValues& fail : fails) {
    const std::string why = peers ? peers->Fail(fail) : "the engine has no control interface";
    if (!why.empty()) {
      std::fprintf(stderr, "wrenfeather-host serve: --fail: %s\n", why.c_str());
      peers.reset();
      host.UnloadModule();
      return 2;
    }
  }

  HubOptions hub_options;
  hub_options.max_elements = options.max_elements;
  hub_options.log = [&printer](const std::string& line) { printer.Line(line); };
  hub_options.console = [&printer](const wfhost::ConsoleEntry& entry) {
    printer.Line(std::string(wfhost::LevelTag(entry.level)) + " " + entry.text);
  };
  hub_options.observer = peers.get();
  auto hub = std::make_unique<BridgeHub>(host, hub_options);

  ServerConfig config;
  config.root = folder;
  config.assets = web;
  config.port = options.port;
  config.max_connections =
      static_cast<size_t>(options.max_elements) + 256;  // the elements and page loads beside them
  config.log = [&printer](const std::string& line) { printer.Line(line); };
  BridgeHub* hub_for_status = hub.get();
  config.status = [&host, hub_for_status] {
    return nlohmann::json{{"elements", hub_for_status->element_count()},
                          {"instances", host.LiveInstanceCount()},
                          {"vars", host.LiveVarCount()},
                          {"resources", host.LiveResourceCount()}}
        .dump();
  };
  Server server(config, hub.get());
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "wrenfeather-host serve: %s\n", error.c_str());
    hub.reset();
    peers.reset();
    host.UnloadModule();
    return 1;
  }

  stop_requested = 0;
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);  // Windows has no SIGPIPE: a closed socket only fails the write
#endif
  printer.Line("Serving " + std::filesystem::absolute(folder).lexically_normal().string() + " at " +
               server.url());
  printer.Line("Open " + server.url() + " in a browser; Ctrl+C stops.");

  while (!stop_requested) {
    host.RunUntil([&] { return stop_requested || hub->PicturesDue(); },
                  std::chrono::milliseconds(100));
    hub->SendPictures();
    if (peers) peers->Tick();
    // Everything was forwarded as it came; the host's own records would only grow.
    host.ClearPostedMessages();
    host.ClearConsoleEntries();
  }

  printer.Line("Stopping.");
  // The network thread goes first, so no task can be queued after the loop has drained.
  server.Stop();
  host.RunUntilIdle();
  hub->EndAll("the host is shutting down");
  host.RunUntilIdle();
  hub.reset();
  // The peers' control functions live in the engine, which goes with the module.
  peers.reset();
  host.UnloadModule();
  return 0;
}

}  // namespace wfserve
