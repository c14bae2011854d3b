#include "wfserve/serve.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_hub.h"
#include "bridge_protocol.h"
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

  // --user and --fail as the actions a page would send.
  std::vector<std::string> users;
  for (const std::string& spec : options.users) {
    std::string json, error;
    if (!SpecToJson(spec, &json, &error)) {
      std::fprintf(stderr, "wrenfeather-host serve: --user '%s': %s\n", spec.c_str(), error.c_str());
      return 2;
    }
    nlohmann::json action = nlohmann::json::parse(json);
    action["do"] = "addUser";
    if (action.contains("channel") && !action["channel"].is_string()) action["channel"] = action["channel"].dump();
    users.push_back(action.dump());
  }
  std::vector<std::string> fails;
  for (const std::string& spec : options.fails) {
    std::string json, error;
    const size_t comma = spec.find(',');
    if (spec.empty() || comma == 0 ||
        !SpecToJson(comma == std::string::npos ? "" : spec.substr(comma + 1), &json, &error)) {
      std::fprintf(stderr, "wrenfeather-host serve: --fail '%s': %s\n", spec.c_str(),
                   error.empty() ? "wants OPERATION[,status=N][,times=N]" : error.c_str());
      return 2;
    }
    nlohmann::json action = nlohmann::json::parse(json);
    action["do"] = "fail";
    action["operation"] = spec.substr(0, comma);
    fails.push_back(action.dump());
  }

  std::unique_ptr<SimulatedPeers> peers;
  {
    std::string why;
    peers = SimulatedPeers::Attach([&printer](const std::string& line) { printer.Line(line); }, options.simulated_peer,
                                   users, &why);
    if (!peers) printer.Line("no simulated peer, no scenarios: " + why);
  }
  for (const std::string& fail : fails) {
    std::string result;
    if (!peers || !peers->GlobalAction(fail, &result)) {
      std::fprintf(stderr, "wrenfeather-host serve: --fail: %s\n", peers ? result.c_str() : "the engine has no control interface");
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
