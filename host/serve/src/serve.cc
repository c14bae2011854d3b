#include "wfserve/serve.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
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
  if (options.simulated_peer) peers = std::make_unique<SimulatedPeers>([&printer](const std::string& line) { printer.Line(line); });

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
    host.UnloadModule();
    return 1;
  }

  stop_requested = 0;
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGPIPE, SIG_IGN);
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
  host.UnloadModule();
  peers.reset();
  return 0;
}

const char* ServeUsage() {
  return "usage: wrenfeather-host serve [FOLDER] [--port N] [--module PATH] [--web DIR] [--max-elements N] [--no-peer]\n"
         "  FOLDER            the page files to serve (default: the demo page, web/demo)\n"
         "  --port N          the port on 127.0.0.1 (default 0: any free port)\n"
         "  --module PATH     the module to load (default: wrenfeather.node beside this program)\n"
         "  --web DIR         where the bridge and client scripts are (default: the source tree's web/)\n"
         "  --max-elements N  live elements at once (default 16); more are refused\n"
         "  --no-peer         no simulated remote user in the elements' channels\n";
}

int ServeCommand(int argc, char** argv, const std::string& default_module) {
  ServeOptions options;
  options.module = default_module;
  auto fail = [](const std::string& message) {
    std::fprintf(stderr, "wrenfeather-host serve: %s\n%s", message.c_str(), ServeUsage());
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      std::fputs(ServeUsage(), stdout);
      return 0;
    } else if (arg == "--port" || arg == "--max-elements") {
      if (!value(&text)) return fail(arg + " needs a value");
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      const long max = arg == "--port" ? 65535 : 1024;
      const long min = arg == "--port" ? 0 : 1;
      if (end == text.c_str() || *end != '\0' || n < min || n > max) {
        return fail(arg + " wants a number from " + std::to_string(min) + " to " + std::to_string(max) + ", got '" + text + "'");
      }
      if (arg == "--port") {
        options.port = static_cast<uint16_t>(n);
      } else {
        options.max_elements = static_cast<int>(n);
      }
    } else if (arg == "--module") {
      if (!value(&options.module)) return fail("--module needs a value");
    } else if (arg == "--web") {
      if (!value(&options.web)) return fail("--web needs a value");
    } else if (arg == "--no-peer") {
      options.simulated_peer = false;
    } else if (!arg.empty() && arg[0] == '-') {
      return fail("unknown option '" + arg + "'");
    } else if (options.folder.empty()) {
      options.folder = arg;
    } else {
      return fail("one FOLDER only, got '" + options.folder + "' and '" + arg + "'");
    }
  }
  return RunServe(options);
}

}  // namespace wfserve
