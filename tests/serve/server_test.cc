// The server and its bridge end to end in one process: a Beast WebSocket client on its own
// thread plays the page, the test thread runs the host's main loop with the probe module.
// Covers what the browser tests cover where a browser is not needed: the instance's life,
// values, console lines and pictures over the socket, and each bad input ending only its element.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "bridge_hub.h"
#include "bridge_protocol.h"
#include "http_server.h"
#include "pixels.h"
#include "wfhost/host.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Json = nlohmann::json;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// A page's end of one bridge connection. Used on one thread only.
class PageSocket {
 public:
  explicit PageSocket(uint16_t port, const std::string& origin = "") : ws_(ioc_) {
    tcp::resolver resolver(ioc_);
    net::connect(beast::get_lowest_layer(ws_), resolver.resolve("127.0.0.1", std::to_string(port)));
    const std::string allowed =
        origin.empty() ? "http://127.0.0.1:" + std::to_string(port) : origin;
    // Set before the handshake, since the decorator edits the upgrade request. It holds its own
    // copy of the origin because the stream keeps it after this statement.
    ws_.set_option(websocket::stream_base::decorator(
        [allowed](websocket::request_type& req) { req.set(beast::http::field::origin, allowed); }));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/_wrenfeather/bridge");
  }

  void Send(const std::string& text) {
    ws_.text(true);
    ws_.write(net::buffer(text));
  }
  void SendBinary(const std::vector<uint8_t>& bytes) {
    ws_.binary(true);
    ws_.write(net::buffer(bytes));
  }
  void Create(const wfhost::Attributes& attributes, int width = 64, int height = 48) {
    // Starting from an explicit array keeps "attributes" as [] when there are none, where a
    // default Json would be written as null. Each pair becomes a two-element array, such as
    // ["channel","room"], so order and duplicates survive.
    Json pairs = Json::array();
    for (const auto& a : attributes) pairs.push_back({a.first, a.second});
    Send(Json{
        {"op", "create"}, {"attributes", pairs}, {"width", width}, {"height", height}, {"scale", 1}}
             .dump());
  }
  // The next message: a text one parsed, or a binary one as {"binary": size} with its bytes kept.
  // {"closed": code} once the host closed the socket.
  Json Read() {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    // Any read error counts as closed, not only a close frame. The code is the one the host sent,
    // so it tells a refusal from a broken rule.
    if (ec) return Json{{"closed", ws_.reason().code}};
    if (!ws_.got_text()) {
      // A flat_buffer holds the message in one contiguous piece, so one pointer reaches all of it.
      // The bytes are copied out because the buffer ends with this call.
      const auto data = static_cast<const uint8_t*>(buffer.data().data());
      last_binary_.assign(data, data + buffer.size());
      return Json{{"binary", buffer.size()}};
    }
    return Json::parse(beast::buffers_to_string(buffer.data()));
  }
  // Reads until a message with this op (or the close); answers it.
  Json ReadUntil(const std::string& op) {
    // Messages that do not match are dropped, so a caller who needs them must use Read. An op that
    // no message carries, such as "closed-only", reads on to the close and yields its code.
    for (;;) {
      Json m = Read();
      if (m.contains("closed") || (m.contains("op") && m["op"] == op) ||
          (op == "binary" && m.contains("binary")))
        return m;
    }
  }
  // Reads until the module posts a dictionary of this "type" (the probe also posts views).
  Json ReadPosted(const std::string& type) {
    for (;;) {
      Json m = ReadUntil("message");
      // The is_object check comes first because value() throws on anything but an object, and the
      // probe's posts may be of other kinds.
      if (m.contains("closed") || (m["value"].is_object() && m["value"].value("type", "") == type))
        return m;
    }
  }
  // Performs the closing handshake, so it waits for the host's answer. Drop instead shuts the TCP
  // socket with no close frame, as a vanished page would.
  void Close() { ws_.close(websocket::close_code::normal); }
  void Drop() { beast::get_lowest_layer(ws_).close(); }
  const std::vector<uint8_t>& last_binary() const { return last_binary_; }

 private:
  // Declared before ws_, which is built on it and must be destroyed first.
  net::io_context ioc_;
  websocket::stream<tcp::socket> ws_;
  std::vector<uint8_t> last_binary_;
};

// The host and hub are driven on the test thread. Page code blocks in its reads, so it has to go
// through AsPage; called directly it would wait for a loop that nobody turns.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.LoadModule(WF_PROBE_MODULE).ok);
    wfserve::HubOptions options;
    // Two is the number the tests rely on: the bad-input test keeps a survivor beside one faulty
    // page at a time, and the limit test needs a third element to be refused.
    options.max_elements = 2;
    hub_ = std::make_unique<wfserve::BridgeHub>(host_, options);
    wfserve::ServerConfig config;
    config.root = ::testing::TempDir();
    config.assets = ::testing::TempDir();
    server_ = std::make_unique<wfserve::Server>(config, hub_.get());
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
  }

  void TearDown() override {
    // The order matters. The server was given a bare pointer to the hub, so it stops before the
    // hub goes. The loop then runs what is already queued, EndAll ends the remaining elements, and
    // the second run lets that work finish while the hub still exists.
    server_->Stop();
    host_.RunUntilIdle();
    hub_->EndAll("test over");
    host_.RunUntilIdle();
    hub_.reset();
    server_.reset();
  }

  // Runs the page's side on its own thread while this one turns the host's loop.
  template <typename F>
  auto AsPage(F page) {
    // The async policy is required: a deferred task would never report ready, and the loop below
    // would not end.
    auto done = std::async(std::launch::async, page);
    while (done.wait_for(0ms) != std::future_status::ready) {
      // Returns early when the page is done or a picture is due. The 50 ms bound makes the outer
      // loop look again even when neither condition has woken it.
      host_.RunUntil(
          [&] { return done.wait_for(0ms) == std::future_status::ready || hub_->PicturesDue(); },
          50ms);
      hub_->SendPictures();
    }
    // Rethrows on the test thread whatever the page's code threw.
    return done.get();
  }

  // Keeps turning the loop while it polls, because an element's end may still be on its way when
  // the page's thread has returned. Five seconds is the upper bound, not a fixed wait.
  bool NothingLeft() {
    return host_.RunUntil(
        [&] {
          return host_.LiveInstanceCount() == 0 && host_.LiveVarCount() == 0 &&
                 host_.LiveResourceCount() == 0;
        },
        5s);
  }

  wfhost::Host host_;
  std::unique_ptr<wfserve::BridgeHub> hub_;
  std::unique_ptr<wfserve::Server> server_;
};

TEST_F(ServerTest, AnElementLivesForItsConnection) {
  WF_SKIP_WITHOUT_PIXELS();  // the page waits for a picture
  const uint16_t port = server_->port();
  // Filled on the page's thread and checked on the test thread once AsPage has collected it, so
  // the two never share it at the same time.
  struct Seen {
    std::vector<std::string> console;
    Json created, echo, picture_header;
    std::vector<uint8_t> pixel;
  };
  const Seen seen = AsPage([port] {
    Seen s;
    PageSocket page(port);
    page.Create({{"channel", "room"}, {"id", "e1"}});
    // Uses Read, not ReadUntil("created"), which would throw away the console lines sent before
    // it.
    for (Json m = page.Read(); !m.contains("closed"); m = page.Read()) {
      if (m["op"] == "console")
        s.console.push_back(m["level"].get<std::string>() + " " + m["text"].get<std::string>());
      if (m["op"] == "created") {
        s.created = m;
        break;
      }
    }
    page.Send(
        R"({"op":"message","value":{"type":"echo","value":["a",1,["d",1.0],["u"],{"k":"v\u00e9"}]}})");
    s.echo = page.ReadPosted("echo");
    page.Send(R"({"op":"message","value":{"type":"draw","r":0,"g":1,"b":0}})");
    page.ReadUntil("binary");
    const std::vector<uint8_t>& b = page.last_binary();
    // Two sizes are read as little-endian 16-bit numbers: bytes 64, 0 give 64 | 0 << 8 = 64. The
    // pixels start at offset 16, so bytes 16 to 19 are the first one.
    s.picture_header = Json::array({b[4] | b[5] << 8, b[8] | b[9] << 8, b[12]});
    s.pixel.assign(b.begin() + 16, b.begin() + 20);
    page.Send(R"({"op":"ack","sequence":1})");
    page.Close();
    return s;
  });
  EXPECT_THAT(seen.console,
              ::testing::ElementsAre("log DidCreate 2", "log attr channel=room", "log attr id=e1"))
      << "lines written during creation reach the element that is being made";
  EXPECT_EQ(seen.created["op"], "created");
  // nlohmann compares 1 and 1.0 as equal, so it is the ["d", ...] tag that shows the double kept
  // its type through the module.
  EXPECT_EQ(seen.echo["value"],
            Json::parse(R"({"type":"echo","value":["a",1,["d",1.0],["u"],{"k":"v\u00e9"}]})"));
  EXPECT_EQ(seen.picture_header, Json::array({64, 48, 1}));
  EXPECT_EQ(seen.pixel, (std::vector<uint8_t>{0, 255, 0, 255}));
  EXPECT_TRUE(NothingLeft());
  // Checked after NothingLeft, which turns the loop so that the hub can see the connection's end.
  EXPECT_EQ(hub_->element_count(), 0);
}

// The TCP_NODELAY of this process's accepted sockets on `port`: one entry per connection. The
// server's side is found among the process's descriptors: a socket bound to the port that has a
// peer (the listener has none).
std::vector<int> NoDelayOfAccepted(uint16_t port) {
  std::vector<int> flags;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in local{}, peer{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port)
      continue;
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    int flag = -1;
    length = sizeof flag;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &flag, &length) == 0) flags.push_back(flag);
  }
  return flags;
}

// A small message after a picture must not wait for the page's delayed ACK: every connection
// the server accepts sends at once (the bridge's round-trip benchmark shows the cost).
TEST_F(ServerTest, AcceptedConnectionsSendWithoutDelay) {
  const uint16_t port = server_->port();
  const std::vector<int> flags = AsPage([port] {
    PageSocket first(port);
    PageSocket second(port);
    std::vector<int> seen;
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while ((seen = NoDelayOfAccepted(port)).size() < 2 &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(10ms);
    return seen;
  });
  ASSERT_EQ(2u, flags.size());
  for (const int flag : flags) EXPECT_NE(0, flag);
}

// A sink that keeps the connections it is given, as the hub does until it has ended them.
class KeepingSink : public wfserve::BridgeSink {
 public:
  void OnOpen(wfserve::ConnectionId, std::shared_ptr<wfserve::Connection> connection) override {
    std::lock_guard<std::mutex> lock(mu_);
    connections_.push_back(std::move(connection));
  }
  void OnText(wfserve::ConnectionId, std::string) override {}
  void OnBadFrame(wfserve::ConnectionId, std::string) override {}
  void OnClosed(wfserve::ConnectionId, std::string) override {}
  std::vector<std::shared_ptr<wfserve::Connection>> Take() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::move(connections_);
  }

 private:
  std::mutex mu_;
  std::vector<std::shared_ptr<wfserve::Connection>> connections_;
};

// Messages the module sends after the server stopped (serve on SIGTERM while a page is busy)
// are never written; they must not keep their connection, and the server's state with it,
// alive after the server is gone.
TEST(ServerStopTest, WhatIsSentAfterTheStopIsFreed) {
  KeepingSink sink;
  wfserve::ServerConfig config;
  config.root = ::testing::TempDir();
  config.assets = ::testing::TempDir();
  auto server = std::make_unique<wfserve::Server>(config, &sink);
  std::string error;
  ASSERT_TRUE(server->Start(&error)) << error;
  PageSocket page(server->port());
  std::vector<std::shared_ptr<wfserve::Connection>> connections;
  const auto give_up = std::chrono::steady_clock::now() + 5s;
  while (connections.empty() && std::chrono::steady_clock::now() < give_up) {
    connections = sink.Take();
    if (connections.empty()) std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(1u, connections.size());
  page.Drop();
  server->Stop();
  const std::weak_ptr<wfserve::Connection> watched = connections.front();
  connections.front()->SendText(R"({"op":"message","value":1})");
  connections.front()->SendBinary(std::vector<uint8_t>(16));
  connections.front()->MessageHandled();
  connections.front()->Close(1000, "late");
  connections.clear();
  server.reset();
  EXPECT_TRUE(watched.expired()) << "the connection outlived the server";
}

TEST_F(ServerTest, EachBadInputEndsOnlyItsElement) {
  const uint16_t port = server_->port();
  struct Case {
    std::vector<std::string> texts;
    bool binary;
    const char* error;
  };
  const std::string create = R"({"op":"create","attributes":[],"width":8,"height":8,"scale":1})";
  // The first three fail before an element exists, the last three after a valid create, so both
  // stages of a connection are covered.
  const std::vector<Case> cases = {
      {{"{nope"}, false, "not JSON"},
      {{}, true, "binary message"},
      {{R"({"op":"message","value":1})"}, false, "the first message must be \"create\""},
      {{create, create}, false, "second \"create\""},
      {{create, R"({"op":"message","value":["d",1,2]})"}, false, "unknown tagged form"},
      {{create, R"({"op":"ack","sequence":1})"}, false, "not in flight"},
  };
  // One well-behaved element lives through all of it.
  const PP_Instance survivor_count = AsPage([port, &cases] {
    PageSocket survivor(port);
    survivor.Create({{"channel", "calm"}});
    survivor.ReadUntil("created");
    for (const Case& c : cases) {
      PageSocket page(port);
      for (const std::string& t : c.texts) page.Send(t);
      if (c.binary) page.SendBinary({1, 2, 3});
      const Json error = page.ReadUntil("error");
      // If the socket closes without an error message there is no "text", and the fallback makes
      // the failed match readable.
      EXPECT_THAT(error.value("text", std::string("(closed)")), HasSubstr(c.error));
      // 1008 is the WebSocket code for a policy violation. Waiting for it also ends this page
      // before the next case connects.
      EXPECT_EQ(page.ReadUntil("closed-only")["closed"], 1008) << c.error;
    }
    survivor.Send(R"({"op":"message","value":{"type":"echo","value":"still here"}})");
    const Json echo = survivor.ReadPosted("echo");
    EXPECT_EQ(echo["value"]["value"], "still here");
    survivor.Close();
    return 1;
  });
  EXPECT_EQ(survivor_count, 1);
  EXPECT_TRUE(NothingLeft());
}

TEST_F(ServerTest, ADroppedConnectionEndsItsInstanceAndTheLimitRefusesMore) {
  const uint16_t port = server_->port();
  const Json refused = AsPage([port] {
    // All three connect successfully: the limit counts elements, not sockets, so only the third
    // create is refused. Waiting for "created" on a and b makes sure both places are taken first.
    PageSocket a(port), b(port), c(port);
    a.Create({{"channel", "x"}});
    a.ReadUntil("created");
    b.Create({{"channel", "x"}});
    b.ReadUntil("created");
    c.Create({{"channel", "x"}});
    Json third = c.ReadUntil("refused");
    third["close"] = c.ReadUntil("closed-only")["closed"];
    // Mid-call: a request in flight and the socket gone without a close.
    a.Send(R"({"op":"message","value":{"type":"draw","r":1,"g":0,"b":0}})");
    a.Drop();
    b.Drop();
    return third;
  });
  EXPECT_THAT(refused.value("reason", std::string()), HasSubstr("at most 2 elements"));
  // 1000 is a normal closure: reaching the limit is not treated as a page's mistake, unlike the
  // 1008 for bad input.
  EXPECT_EQ(refused["close"], 1000);
  EXPECT_TRUE(NothingLeft());
  EXPECT_EQ(hub_->element_count(), 0);
}

TEST_F(ServerTest, AnotherOriginGetsNoBridge) {
  const uint16_t port = server_->port();
  const bool refused = AsPage([port] {
    // The throw comes from the constructor, so no create is ever sent and the instance count below
    // must be zero.
    try {
      PageSocket page(port, "http://evil.example");
      return false;
    } catch (const beast::system_error&) {
      return true;
    }
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(host_.LiveInstanceCount(), 0);
}

}  // namespace
