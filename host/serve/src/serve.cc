#include "wfserve/serve.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge_hub.h"
#include "http_server.h"
#include "simulated_peers.h"
#include "wfhost/host.h"

namespace wfserve {
namespace {

volatile std::sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

// One line at a time on stdout, from any thread.
class Printer {
 public:
  void Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mu_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mu_;
};

}  // namespace

int RunServe(const ServeOptions& options) {
  Printer printer;
  const std::filesystem::path web = options.web.empty() ? std::filesystem::path(WFSERVE_DEFAULT_WEB_DIR) : std::filesystem::path(options.web);
  const std::filesystem::path folder = options.folder.empty() ? std::filesystem::path(web / "demo") : std::filesystem::path(options.folder);

  wfhost::Host host;
  const wfhost::Status loaded = host.LoadModule(options.module);
  if (!loaded) {
    std::fprintf(stderr, "wrenfeather-host serve: %s\n", loaded.message.c_str());
    return 1;
  }

  std::unique_ptr<SimulatedPeers> peers;
  if (options.simulated_peer) {
    std::string why;
    peers = SimulatedPeers::Attach([&printer](const std::string& line) { printer.Line(line); }, &why);
    if (!peers) printer.Line("no simulated peer: " + why);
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
  config.max_connections = static_cast<size_t>(options.max_elements) + 256;  // the elements and page loads beside them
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
  printer.Line("Serving " + std::filesystem::absolute(folder).lexically_normal().string() + " at " + server.url());
  printer.Line("Open " + server.url() + " in a browser; Ctrl+C stops.");

  while (!stop_requested) {
    host.RunUntil([&] { return stop_requested || hub->PicturesDue(); }, std::chrono::milliseconds(100));
    hub->SendPictures();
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
