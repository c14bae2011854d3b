// serve's bridge: one page request answered with a picture, as a page sees it. The page (a
// WebSocket client on its own thread, with TCP_NODELAY as browsers set it) posts a "draw" to the
// host tests' probe module, acknowledges the picture that comes back and waits for the module's
// "swapped" answer; the host's main loop runs on the benchmark thread. The picture and the
// answer are two writes in a row on the server's side, the pattern that Nagle's algorithm holds
// back until the page's delayed ACK.
//
// Counted: the round trip's median and p99 (ms) per element size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "bridge_hub.h"
#include "http_server.h"
#include "wfhost/host.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The page's end: created at the size, then round trips on demand. One thread only.
class Page {
 public:
  Page(uint16_t port, int width, int height) : ws_(ioc_) {
    tcp::resolver resolver(ioc_);
    net::connect(beast::get_lowest_layer(ws_), resolver.resolve("127.0.0.1", std::to_string(port)));
    beast::get_lowest_layer(ws_).set_option(tcp::no_delay(true));
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    ws_.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& req) { req.set(beast::http::field::origin, origin); }));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/_wrenfeather/bridge");
    Send(Json{{"op", "create"},
              {"attributes", Json::array({Json::array({"channel", "bench"})})},
              {"width", width},
              {"height", height},
              {"scale", 1}});
  }

  // Posts a draw and waits for its picture (acknowledged) and the module's answer. False when
  // the socket closed.
  bool RoundTrip() {
    Send(Json{{"op", "message"}, {"value", {{"type", "draw"}, {"r", 1}, {"g", 0}, {"b", 0}}}});
    bool picture = false;
    bool answered = false;
    while (!picture || !answered) {
      beast::flat_buffer buffer;
      beast::error_code ec;
      ws_.read(buffer, ec);
      if (ec) return false;
      if (!ws_.got_text()) {
        const auto* bytes = static_cast<const unsigned char*>(buffer.data().data());
        uint32_t sequence = 0;
        for (int i = 3; i >= 0; --i) sequence = (sequence << 8) | bytes[12 + i];
        Send(Json{{"op", "ack"}, {"sequence", sequence}});
        picture = true;
        continue;
      }
      const Json m = Json::parse(beast::buffers_to_string(buffer.data()));
      if (m.value("op", "") == "message" && m["value"].is_object() &&
          m["value"].value("type", "") == "swapped")
        answered = true;
    }
    return true;
  }

  void Close() {
    beast::error_code ignored;
    ws_.close(websocket::close_code::normal, ignored);
  }

 private:
  void Send(const Json& message) {
    ws_.text(true);
    ws_.write(net::buffer(message.dump()));
  }

  net::io_context ioc_;
  websocket::stream<tcp::socket> ws_;
};

void BM_BridgeRoundTrip(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  wfhost::Host host;
  if (!host.LoadModule(WF_PROBE_MODULE).ok) {
    state.SkipWithError("the probe module does not load");
    return;
  }
  wfserve::HubOptions options;
  auto hub = std::make_unique<wfserve::BridgeHub>(host, options);
  wfserve::ServerConfig config;
  config.root = ".";
  config.assets = ".";
  auto server = std::make_unique<wfserve::Server>(config, hub.get());
  std::string error;
  if (!server->Start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Runs `job` on the page's thread while this one turns the host's loop.
  const auto as_page = [&](auto job) {
    auto done = std::async(std::launch::async, job);
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      host.RunUntil(
          [&] {
            return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready ||
                   hub->PicturesDue();
          },
          std::chrono::milliseconds(50));
      hub->SendPictures();
    }
    return done.get();
  };
  std::unique_ptr<Page> page;
  as_page([&] {
    page = std::make_unique<Page>(server->port(), width, height);
    return page->RoundTrip();  // the context is made on the first draw: not timed
  });
  std::vector<double> round_trips_ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!as_page([&] { return page->RoundTrip(); })) {
      state.SkipWithError("the bridge closed");
      break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    round_trips_ms.push_back(seconds * 1000);
  }
  as_page([&] {
    page->Close();
    return true;
  });
  server->Stop();
  host.RunUntilIdle();
  hub->EndAll("benchmark over");
  host.RunUntilIdle();
  state.counters["p50_ms"] = Percentile(round_trips_ms, 0.5);
  state.counters["p99_ms"] = Percentile(round_trips_ms, 0.99);
}
BENCHMARK(BM_BridgeRoundTrip)
    ->ArgNames({"width", "height"})
    ->Args({64, 48})
    ->Args({320, 240})
    ->Args({640, 480})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace
