// The server's bounds, each driven past its edge from a client on 127.0.0.1: what waits for a
// page that does not read, the folder's files under a link swapped while they are requested,
// connections that never say "create", too many connections, running out of descriptors, a slow
// download, and requests with their Host twice. A sink in the test stands in for the bridge, so
// the test can send to a page directly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "bridge_protocol.h"
#include "http_server.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace fs = std::filesystem;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// Keeps what the server hands the bridge: the connections, in order.
class RecordingSink : public wfserve::BridgeSink {
 public:
  void OnOpen(wfserve::ConnectionId, std::shared_ptr<wfserve::Connection> connection) override {
    std::lock_guard<std::mutex> lock(mu_);
    connections_.push_back(std::move(connection));
  }
  void OnText(wfserve::ConnectionId, std::string) override {}
  void OnBadFrame(wfserve::ConnectionId, std::string) override {}
  void OnClosed(wfserve::ConnectionId, std::string) override {}

  // The n-th connection once it is open (null after 5 s).
  std::shared_ptr<wfserve::Connection> WaitFor(size_t n) {
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < give_up) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (connections_.size() > n) return connections_[n];
      }
      std::this_thread::sleep_for(5ms);
    }
    return nullptr;
  }

 private:
  std::mutex mu_;
  std::vector<std::shared_ptr<wfserve::Connection>> connections_;
};

// A client socket whose reads give up after `timeout` instead of waiting for ever.
void LimitReads(tcp::socket& socket, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// A page's bridge socket with a small receive buffer, so that what it does not read stays with
// the server. Reads give up after 10 s.
class SlowPage {
 public:
  explicit SlowPage(uint16_t port) : ws_(ioc_) {
    tcp::socket& socket = ws_.next_layer();
    socket.open(tcp::v4());
    socket.set_option(net::socket_base::receive_buffer_size(64 * 1024));
    socket.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
    LimitReads(socket, 10s);
    ws_.read_message_max(size_t{256} << 20);
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    ws_.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& req) { req.set(http::field::origin, origin); }));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/_wrenfeather/bridge");
  }

  // The next message's bytes; empty with *close_code set once the socket closed (0: no close
  // frame came, the connection broke or the read timed out).
  std::string Read(int* close_code) {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) {
      *close_code = ec == websocket::error::closed ? ws_.reason().code : 0;
      return {};
    }
    return beast::buffers_to_string(buffer.data());
  }

 private:
  net::io_context ioc_;
  websocket::stream<tcp::socket> ws_;
};

// One HTTP exchange on a fresh connection: the raw request text, the status line's code and the
// body (0 when no answer came within 5 s).
struct Reply {
  int status = 0;
  std::string body;
};

Reply RawRequest(uint16_t port, const std::string& text) {
  net::io_context ioc;
  tcp::socket socket(ioc);
  beast::error_code ec;
  socket.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port), ec);
  if (ec) return {};
  LimitReads(socket, 5s);
  net::write(socket, net::buffer(text), ec);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(socket, buffer, res, ec);
  if (ec) return {};
  return {static_cast<int>(res.result_int()), res.body()};
}

std::string Get(uint16_t port, const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nConnection: close\r\n\r\n";
}

class ServerLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/wfserve-limits-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = fs::canonical(pattern);
    root_ = base_ / "site";
    fs::create_directories(root_);
    config_.root = root_;
    config_.assets = root_;
    // The slow pages here never say "create"; under a sanitizer on a loaded machine a test can
    // take longer than the 10 s the server gives them.
    config_.create_timeout = 120s;
    config_.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(log_mu_);
      log_.push_back(line);
    };
  }
  void TearDown() override {
    if (server_) server_->Stop();
    fs::remove_all(base_);
  }

  uint16_t Start() {
    server_ = std::make_unique<wfserve::Server>(config_, &sink_);
    std::string error;
    EXPECT_TRUE(server_->Start(&error)) << error;
    return server_->port();
  }

  size_t LogLinesWith(const std::string& text) {
    std::lock_guard<std::mutex> lock(log_mu_);
    size_t n = 0;
    for (const std::string& line : log_) n += line.find(text) != std::string::npos;
    return n;
  }

  fs::path base_;
  fs::path root_;
  wfserve::ServerConfig config_;
  RecordingSink sink_;
  std::unique_ptr<wfserve::Server> server_;
  std::mutex log_mu_;
  std::vector<std::string> log_;
};

// What overflows the queue is dropped, but the message on the wire is sent whole, then the close.
TEST_F(ServerLimitsTest, AnOverflowingQueueKeepsTheMessageInFlight) {
  config_.max_queued_bytes = size_t{40} << 20;
  const uint16_t port = Start();
  SlowPage page(port);
  const std::shared_ptr<wfserve::Connection> connection = sink_.WaitFor(0);
  ASSERT_TRUE(connection);
  // The first is far larger than the socket buffers hold, so its write is still going on when
  // the second finds the queue full.
  const std::string first(size_t{32} << 20, 'a');
  connection->SendText(first);
  connection->SendText(std::string(size_t{16} << 20, 'b'));
  std::this_thread::sleep_for(200ms);
  int code = -1;
  const std::string got = page.Read(&code);
  EXPECT_EQ(got.size(), first.size());
  EXPECT_TRUE(got == first) << "the message in flight was not sent as queued";
  EXPECT_EQ(page.Read(&code), "");
  EXPECT_EQ(code, 1008);
}

// The largest picture the limits allow, with text beside it, waits for a page that reads late.
TEST_F(ServerLimitsTest, TheLargestPictureFitsTheQueue) {
  std::vector<uint8_t> picture(wfserve::kLargestPictureBytes);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
  const uint16_t port = Start();
  SlowPage page(port);
  const std::shared_ptr<wfserve::Connection> connection = sink_.WaitFor(0);
  ASSERT_TRUE(connection);
  connection->SendBinary(picture);
  connection->SendText("{\"op\":\"console\"}");
  std::this_thread::sleep_for(200ms);
  int code = -1;
  const std::string got = page.Read(&code);
  ASSERT_EQ(got.size(), picture.size()) << "closed with " << code;
  EXPECT_TRUE(
      std::equal(picture.begin(), picture.end(), reinterpret_cast<const uint8_t*>(got.data())));
  EXPECT_EQ(page.Read(&code), "{\"op\":\"console\"}");
}

// A folder swapped for a link out of the served folder (and back) while its file is requested:
// no answer may carry the outside file. WFSERVE_RACE_REQUESTS sets the count (40000 by hand).
TEST_F(ServerLimitsTest, AFolderSwappedForALinkOutNeverServesOutside) {
  fs::create_directories(root_ / "sub");
  fs::create_directories(base_ / "outside");
  std::ofstream(root_ / "sub" / "file.txt") << "inside";
  std::ofstream(base_ / "outside" / "file.txt") << "OUTSIDE";
  fs::create_symlink("../outside", root_ / "swap");
  const uint16_t port = Start();
  const char* count_text = std::getenv("WFSERVE_RACE_REQUESTS");
  const int requests = count_text ? std::atoi(count_text) : 5000;

  std::atomic<bool> done{false};
  std::thread swapper([&] {
    // "sub" and "swap" trade places atomically: now a folder, now a link to ../outside.
    const std::string a = (root_ / "sub").string(), b = (root_ / "swap").string();
    while (!done) renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  });
  net::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
  LimitReads(socket, 5s);
  int inside = 0, outside = 0, refused = 0, other = 0;
  beast::flat_buffer buffer;
  for (int i = 0; i < requests; ++i) {
    http::request<http::empty_body> req(http::verb::get, "/sub/file.txt", 11);
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    http::write(socket, req);
    http::response<http::string_body> res;
    beast::error_code ec;
    http::read(socket, buffer, res, ec);
    if (ec) {
      ++other;
      break;
    }
    if (res.body() == "OUTSIDE") {
      ++outside;
    } else if (res.result() == http::status::ok && res.body() == "inside") {
      ++inside;
    } else if (res.result() == http::status::forbidden || res.result() == http::status::not_found) {
      ++refused;
    } else {
      ++other;
    }
    if (!res.keep_alive()) {  // refusals may end the connection
      socket = tcp::socket(ioc);
      socket.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
      LimitReads(socket, 5s);
      buffer.clear();
    }
  }
  done = true;
  swapper.join();
  std::printf("%d requests: %d inside, %d refused, %d outside, %d other\n", requests, inside,
              refused, outside, other);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(inside + refused, requests);
  EXPECT_GT(inside, 0) << "the swap never left the folder in place";
}

TEST_F(ServerLimitsTest, ASocketThatNeverCreatesIsClosed) {
  config_.create_timeout = 300ms;
  const uint16_t port = Start();
  SlowPage page(port);
  int code = -1;
  EXPECT_EQ(page.Read(&code), "");
  EXPECT_EQ(code, 1008);
  EXPECT_EQ(LogLinesWith("no \"create\" within 0.3 s"), 1u);
}

TEST_F(ServerLimitsTest, ConnectionsBeyondTheCapAreClosedAtOnce) {
  config_.max_connections = 3;
  std::ofstream(root_ / "index.html") << "page";
  const uint16_t port = Start();
  net::io_context ioc;
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 3; ++i) {
    idle.emplace_back(ioc);
    idle.back().connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
  }
  // The listener takes connections in the order they came, so the fourth finds three open.
  EXPECT_EQ(RawRequest(port, Get(port, "/")).status, 0) << "a fourth connection was served";
  EXPECT_EQ(LogLinesWith("refusing connections: 3 are open"), 1u);
  idle.pop_back();
  // Once the server has seen that close, a connection is served again.
  Reply reply;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  do {
    reply = RawRequest(port, Get(port, "/"));
  } while (reply.status != 200 && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "page");
}

// Out of descriptors, the listener waits between attempts (one line says so) and serves again
// once descriptors are free.
TEST_F(ServerLimitsTest, RunningOutOfDescriptorsBacksOff) {
  std::ofstream(root_ / "index.html") << "page";
  const uint16_t port = Start();
  net::io_context ioc;
  std::vector<tcp::socket> clients;
  for (int i = 0; i < 6; ++i) {
    clients.emplace_back(ioc);
    clients.back().open(tcp::v4());  // the descriptors exist before the limit is lowered
  }
  int in_use = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
    in_use += entry.path().filename() != "";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(in_use + 1);  // one more for the server: the rest fail
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  for (tcp::socket& client : clients)
    client.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  clients.clear();
  EXPECT_EQ(LogLinesWith("cannot accept connections"), 1u);
  const Reply reply = RawRequest(port, Get(port, "/"));
  EXPECT_EQ(reply.status, 200);
}

// The timeout cuts a connection that stops moving, not a download that takes longer than it.
TEST_F(ServerLimitsTest, ASlowDownloadIsNotCut) {
  config_.http_timeout = 500ms;
  const std::string content(size_t{8} << 20, 'z');
  std::ofstream(root_ / "big.bin", std::ios::binary) << content;
  const uint16_t port = Start();
  net::io_context ioc;
  tcp::socket socket(ioc);
  socket.open(tcp::v4());
  socket.set_option(net::socket_base::receive_buffer_size(64 * 1024));
  socket.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
  LimitReads(socket, 5s);
  net::write(socket, net::buffer(Get(port, "/big.bin")));
  // About 2.5 s for the whole: four times the timeout, while every step moves.
  std::string got;
  std::vector<char> chunk(256 * 1024);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    beast::error_code ec;
    const size_t n = socket.read_some(net::buffer(chunk), ec);
    got.append(chunk.data(), n);
    if (ec) break;
    std::this_thread::sleep_for(20ms);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GT(took, 1s) << "the download was not slow; the test shows nothing";
  const size_t header_end = got.find("\r\n\r\n");
  ASSERT_NE(header_end, std::string::npos);
  EXPECT_EQ(got.size() - header_end - 4, content.size());
}

TEST_F(ServerLimitsTest, RepeatedHostOrOriginHeadersAreRefused) {
  std::ofstream(root_ / "index.html") << "page";
  const uint16_t port = Start();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string origin = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Case {
    std::string headers;
    int status;
  };
  const Case cases[] = {
      {host, 200},
      {host + origin, 200},
      {host + host, 400},
      {host + "Host: evil.example\r\n", 400},
      {"Host: evil.example\r\n" + host, 400},
      {host + origin + "Origin: http://evil.example\r\n", 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        RawRequest(port, "GET / HTTP/1.1\r\n" + c.headers + "Connection: close\r\n\r\n").status,
        c.status)
        << c.headers;
  }
}

}  // namespace
