// What the page server's listener, HTTP sessions and bridge sessions share, and how an HTTP
// session hands an upgraded socket to a bridge session. Internal to the server; the bridge
// session lives in a file of its own so that the HTTP and WebSocket halves of Beast compile
// in parallel.
#ifndef WF_HOST_SERVE_SRC_SERVER_STATE_H_
#define WF_HOST_SERVE_SRC_SERVER_STATE_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/message.hpp>

#include "http_server.h"
#include "request_policy.h"
#include "served_folder.h"

namespace wfserve {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

inline constexpr size_t kMaxMessageBytes = size_t{1} << 20;  // one page message, as JSON
inline constexpr int kMaxWaitingMessages = 256;  // handed to the bridge, not yet handled
inline constexpr std::chrono::milliseconds kCloseGrace(1000);  // for close handshakes at Stop

inline std::string Seconds(std::chrono::milliseconds duration) {
  const double seconds = std::chrono::duration<double>(duration).count();
  std::string text = std::to_string(seconds);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text + " s";
}

class WsSession;

// What the listener, the sessions and Stop share. Lives as long as the longest of them.
struct ServerState {
  ServerConfig config;
  ServedFolder root;
  ServedFolder assets;
  BridgeSink* sink = nullptr;
  net::io_context ioc{1};
  std::optional<tcp::acceptor> acceptor;
  std::optional<OriginPolicy> policy;
  uint16_t port = 0;
  std::atomic<ConnectionId> next_id{1};
  bool stopping = false;  // network thread
  // HTTP and bridge connections alive now; new ones are closed at once while it is at the cap.
  std::atomic<size_t> connections{0};
  bool accept_trouble_logged = false;  // network thread: one line per episode of refused accepts
  std::optional<net::steady_timer> accept_back_off;  // network thread

  // Set by Stop once the network loop has ended; Connection operations then do nothing.
  std::mutex post_mu;
  bool loop_ended = false;  // guarded by post_mu

  std::mutex sessions_mu;
  std::map<ConnectionId, std::weak_ptr<WsSession>> sessions;  // guarded by sessions_mu
  // Plain HTTP connections, closed at Stop so that the loop can end (network thread).
  std::map<uint64_t, std::function<void()>> http_closers;
  uint64_t next_http_id = 1;

  void Log(const std::string& line) const {
    if (config.log) config.log(line);
  }
};

// Starts a bridge session on a socket whose request asked for the upgrade: registers it in
// state->sessions and answers the handshake. Network thread.
void StartBridgeSession(const std::shared_ptr<ServerState>& state, tcp::socket socket,
                        http::request<http::string_body> request);
// Begins the close handshake (Stop). Network thread.
void ShutdownBridgeSession(WsSession& session);
// Ends the session at once with the given reason; for sessions the loop could not finish.
void FinishBridgeSession(WsSession& session, const std::string& why);

}  // namespace wfserve

#endif  // WF_HOST_SERVE_SRC_SERVER_STATE_H_
