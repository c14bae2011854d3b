#include "wfserve/serve.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_hub.h"
#include "bridge_protocol.h"
#include "http_server.h"
#include "simulated_peers.h"
#include "wfhost/host.h"
#include "wfhost/terminal_text.h"

namespace wfserve {
namespace {

volatile std::sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

// One line at a time on stdout, from any thread, without ever waiting for the reader: a writer
// thread of its own does the writing, so a terminal that is not read (serve | less, paused)
// holds up neither the network thread nor the main loop. While the writer is stuck, lines
// beyond kMaxWaitingBytes are dropped and counted; a line says how many once it moves again.
// Page text is shown with its control characters escaped.
class Printer {
 public:
  Printer() : state_(std::make_shared<State>()) {
    std::thread([state = state_] { Write(*state); }).detach();
  }
  // Waits a little for what is queued; a writer still stuck after that is left behind (it holds
  // its own share of the state), and the process can end.
  ~Printer() {
    std::unique_lock<std::mutex> lock(state_->mu);
    state_->done = true;
    state_->wake.notify_all();
    state_->drained.wait_for(lock, std::chrono::seconds(1),
                             [this] { return state_->lines.empty() && !state_->writing; });
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  void Line(const std::string& text) {
    std::string line = wfhost::TerminalText(text);
    line += '\n';
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->waiting_bytes + line.size() > kMaxWaitingBytes) {
      ++state_->dropped;
      return;
    }
    state_->waiting_bytes += line.size();
    state_->lines.push_back(std::move(line));
    state_->wake.notify_one();
  }

 private:
  static constexpr size_t kMaxWaitingBytes = size_t{1} << 20;

  struct State {
    std::mutex mu;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<std::string> lines;
    size_t waiting_bytes = 0;
    size_t dropped = 0;
    bool writing = false;
    bool done = false;
  };

  // The writer thread. Writes with the descriptor, not stdio, so that a write stuck here holds
  // no lock of stdout that the end of the process would wait for.
  static void Write(State& state) {
    std::unique_lock<std::mutex> lock(state.mu);
    for (;;) {
      state.wake.wait(lock, [&] { return !state.lines.empty() || state.done; });
      if (state.lines.empty()) {
        state.drained.notify_all();
        if (state.done) return;
        continue;
      }
      std::string text;
      if (state.dropped > 0) {
        text = "(" + std::to_string(state.dropped) +
               " lines were dropped while the output was not read)\n";
        state.dropped = 0;
      }
      while (!state.lines.empty()) {
        text += state.lines.front();
        state.lines.pop_front();
      }
      state.waiting_bytes = 0;
      state.writing = true;
      lock.unlock();
      WriteAll(text);
      lock.lock();
      state.writing = false;
      if (state.lines.empty()) state.drained.notify_all();
    }
  }

  static void WriteAll(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
#if defined(_WIN32)
      const int n = _write(1, text.data() + at, static_cast<unsigned>(text.size() - at));
#else
      const ssize_t n = ::write(1, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
#endif
      if (n <= 0) return;  // the reader is gone: nothing more can be shown
      at += static_cast<size_t>(n);
    }
  }

  std::shared_ptr<State> state_;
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

  wfhost::Host host;
  const wfhost::Status loaded = host.LoadModule(options.module);
  if (!loaded) {
    std::fprintf(stderr, "wrenfeather-host serve: %s\n", loaded.message.c_str());
    return 1;
  }

  // --user and --fail as the actions a page would send.
  std::vector<std::string> users;
  for (const std::string& value : options.users) {
    std::string json, error;
    if (!OptionItemsToJson(value, &json, &error)) {
      std::fprintf(stderr, "wrenfeather-host serve: --user '%s': %s\n", value.c_str(),
                   error.c_str());
      return 2;
    }
    nlohmann::json action = nlohmann::json::parse(json);
    action["do"] = "addUser";
    if (action.contains("channel") && !action["channel"].is_string())
      action["channel"] = action["channel"].dump();
    users.push_back(action.dump());
  }
  std::vector<std::string> fails;
  for (const std::string& value : options.fails) {
    std::string json, error;
    const size_t comma = value.find(',');
    if (value.empty() || comma == 0 ||
        !OptionItemsToJson(comma == std::string::npos ? "" : value.substr(comma + 1), &json,
                           &error)) {
      std::fprintf(stderr, "wrenfeather-host serve: --fail '%s': %s\n", value.c_str(),
                   error.empty() ? "wants OPERATION[,status=N][,times=N]" : error.c_str());
      return 2;
    }
    nlohmann::json action = nlohmann::json::parse(json);
    action["do"] = "fail";
    action["operation"] = value.substr(0, comma);
    fails.push_back(action.dump());
  }

  std::unique_ptr<SimulatedPeers> peers;
  {
    std::string why;
    peers = SimulatedPeers::Attach(
        [&printer](const std::string& line) { printer.Line(line); }, options.simulated_peer, users,
        [&host](std::function<void()> task) { host.PostTask(std::move(task)); }, &why);
    if (!peers) printer.Line("no simulated peer, no scenarios: " + why);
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
  for (const std::string& fail : fails) {
    std::string result;
    if (!peers || !peers->GlobalAction(fail, &result)) {
      std::fprintf(stderr, "wrenfeather-host serve: --fail: %s\n",
                   peers ? result.c_str() : "the engine has no control interface");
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
