/*
 * Accepts TCP connections on loopback and runs each as an HttpSession that reads one request,
 * checks it, answers it and reads the next until an error or a closing response ends it. A
 * WebSocket upgrade leaves that cycle: its socket and parsed request go to StartBridgeSession.
 * Listener, sessions and Server share one ServerState, whose io_context runs on the single thread
 * that Start launches. Handlers hold shared pointers to their session or to the state, so an
 * object lives as long as work for it is pending. Stop posts the closing work to that thread,
 * joins it, and then finishes on the caller's thread what the loop left over.
 */
#include "http_server.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "server_state.h"

namespace wfserve {

namespace websocket = beast::websocket;

namespace {

constexpr std::string_view kPrefix = "/_wrenfeather/";
// Only an upgrade request is matched against this path. A plain GET for it falls to the asset
// list, which does not hold "bridge", and gets a 404.
constexpr std::string_view kBridgePath = "/_wrenfeather/bridge";
constexpr std::string_view kStatusPath = "/_wrenfeather/status";
// The only files served from the assets folder.
constexpr std::string_view kAssets[] = {"wrenfeather-bridge.js", "wrenfeather-values.js",
                                        "wrenfeather-client.js"};

constexpr std::chrono::milliseconds kAcceptBackOff(
    100);  // after a failed accept (no descriptors left)

// Without a '?' or '#' the search gives npos and the whole target comes back; "/a.html?v=2" gives
// "/a.html". The result is a view, so the target's string has to outlive it.
std::string_view PathOf(std::string_view target) {
  return target.substr(0, target.find_first_of("?#"));
}

// Keeps an absent header (nullopt) apart from one that is present but empty. The view points into
// the request's own storage, so it must not be used once the request has been moved away.
std::optional<std::string_view> HeaderOf(const http::request<http::string_body>& req,
                                         http::field field) {
  const auto it = req.find(field);
  if (it == req.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

}  // namespace

namespace {

// One HTTP connection: files, status, and the upgrade to a bridge WebSocket. Network thread.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // The connection count follows the object's lifetime: up here, down in the destructor, however
  // the session ends. Accept compares it with max_connections.
  HttpSession(std::shared_ptr<ServerState> state, tcp::socket socket)
      : state_(std::move(state)), id_(state_->next_http_id++), stream_(std::move(socket)) {
    ++state_->connections;
  }
  ~HttpSession() {
    state_->http_closers.erase(id_);
    --state_->connections;
  }

  void Start() {
    // The map holds a weak reference on purpose. The entry is erased by the destructor, so a
    // strong one would keep the session alive and its own entry in place for good.
    state_->http_closers[id_] = [weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        beast::error_code ignored;
        // Closing the socket makes the pending read or write complete with an error. Its handler
        // then starts nothing new, and the last reference to the session goes with it.
        self->stream_.socket().close(ignored);
      }
    };
    Read();
  }

  void Read() {
    // A parser serves a single message, so each request gets a fresh one. buffer_ is kept instead,
    // because it may already hold the start of the next request from a client that sends several
    // without waiting.
    parser_.emplace();
    // A header over 16 KiB or a body over 64 KiB makes the read fail, so such a request ends the
    // connection in OnRead without a response.
    parser_->header_limit(16 * 1024);
    parser_->body_limit(64 * 1024);
    // The whole request within the timeout, so a client that trickles its headers is cut.
    stream_.expires_after(state_->config.http_timeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    // End of stream, timeout, an exceeded limit and malformed input all arrive here. As no further
    // operation is started, the session is destroyed when this handler returns, and the socket
    // closes with it.
    if (ec) {
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    Handle(parser_->release());
  }

  // The order of checks matters: duplicate headers first, since HeaderOf reads just the first of
  // them, then Host, then the upgrade, which has an origin rule of its own, and after that origin,
  // method and path for plain requests. Every branch either sends one response or gives the socket
  // away.
  void Handle(http::request<http::string_body> req) {
    const std::string target(req.target().data(), req.target().size());
    const std::string line =
        std::string(req.method_string().data(), req.method_string().size()) + " " + target;
    const OriginPolicy& policy = *state_->policy;
    const std::optional<std::string_view> host = HeaderOf(req, http::field::host);
    const std::optional<std::string_view> origin = HeaderOf(req, http::field::origin);

    // Two of either would leave the question which one a check read.
    if (req.count(http::field::host) > 1 || req.count(http::field::origin) > 1) {
      return Refuse(req, http::status::bad_request, line,
                    "the request has more than one Host or Origin header");
    }
    if (!host || !policy.HostAllowed(*host)) {
      return Refuse(req, http::status::forbidden, line,
                    "this server answers only to " + policy.origin() + "/");
    }
    if (websocket::is_upgrade(req)) {
      if (PathOf(target) != kBridgePath)
        return Refuse(req, http::status::not_found, line, "no WebSocket here");
      if (!policy.WebSocketOriginAllowed(origin)) {
        return Refuse(req, http::status::forbidden, line,
                      "the bridge takes pages of " + policy.origin() + " only, not " +
                          std::string(origin.value_or("a request without Origin")));
      }
      // After release_socket this session has no connection left, so it must return without
      // reading or writing. The request is moved last, because host and origin are views into it;
      // with no handler pending, the session ends here.
      StartBridgeSession(state_, stream_.release_socket(), std::move(req));
      return;
    }
    if (!policy.OriginAllowed(origin)) {
      return Refuse(req, http::status::forbidden, line,
                    "requests from " + std::string(*origin) + " are refused");
    }
    if (req.method() != http::verb::get && req.method() != http::verb::head) {
      return Refuse(req, http::status::method_not_allowed, line, "only GET and HEAD");
    }
    const std::string_view path = PathOf(target);
    if (path == kStatusPath) {
      // Calling an empty std::function throws, so a server configured without a status callback
      // answers with an empty JSON object.
      return SendBody(req, http::status::ok, "application/json",
                      state_->config.status ? state_->config.status() : "{}");
    }
    // The rest of the path has to equal a listed name exactly, so no other text from the request
    // reaches the assets folder. An unknown name under the prefix gets a 404 here and does not
    // fall through to the served folder.
    if (path.substr(0, kPrefix.size()) == kPrefix) {
      for (std::string_view asset : kAssets) {
        if (path.substr(kPrefix.size()) == asset)
          return Answer(req, line, state_->assets.OpenFile(std::string(asset)));
      }
      return Refuse(req, http::status::not_found, line, "no such file");
    }
    const PathResult result = MapTarget(target);
    // A target that maps to no file is wrapped as an OpenedFile with the same verdict and reason,
    // so Answer turns refusals from MapTarget and from OpenFile into statuses in one place.
    if (result.verdict != PathResult::Verdict::kFile) {
      OpenedFile refused;
      refused.verdict = result.verdict;
      refused.reason = result.reason;
      return Answer(req, line, std::move(refused));
    }
    return Answer(req, line, state_->root.OpenFile(result.relative));
  }

  void Answer(const http::request<http::string_body>& req, const std::string& line,
              OpenedFile file) {
    switch (file.verdict) {
      case PathResult::Verdict::kFile:
        return SendFile(req, std::move(file));
      case PathResult::Verdict::kRefused:
        return Refuse(req, http::status::forbidden, line, file.reason);
      case PathResult::Verdict::kBadRequest:
        return Refuse(req, http::status::bad_request, line, file.reason);
      case PathResult::Verdict::kNotFound:
        return Refuse(req, http::status::not_found, line, file.reason);
    }
  }

  void Refuse(const http::request<http::string_body>& req, http::status status,
              const std::string& line, const std::string& reason) {
    // Missing files are ordinary while a page is being written; only refusals are logged.
    if (status != http::status::not_found) {
      // A POST to "/a" is logged as "refused POST /a: 405 only GET and HEAD".
      state_->Log("refused " + line + ": " + std::to_string(static_cast<int>(status)) + " " +
                  reason);
    }
    SendBody(req, status, "text/plain; charset=utf-8", reason + "\n");
  }

  void SendBody(const http::request<http::string_body>& req, http::status status,
                std::string_view type, std::string body) {
    auto res = std::make_shared<http::response<http::string_body>>(status, req.version());
    res->set(http::field::content_type, type);
    res->set(http::field::cache_control, "no-store");
    res->set("X-Content-Type-Options", "nosniff");
    if (status == http::status::method_not_allowed) res->set(http::field::allow, "GET, HEAD");
    // A forbidden request also costs the client its connection: without keep-alive, WriteSome
    // shuts the socket down after the response. The other refusals leave it open if the client
    // asked for that.
    res->keep_alive(req.keep_alive() && status != http::status::forbidden);
    // The size is taken before the body is moved out. A HEAD response thus announces the length
    // that a GET would have, while its own body stays empty.
    const size_t size = body.size();
    if (req.method() != http::verb::head) res->body() = std::move(body);
    res->content_length(size);
    Send(res);
  }

  void SendFile(const http::request<http::string_body>& req, OpenedFile file) {
    // What is sent is the file that was opened, never the name opened again.
    beast::file opened;
    beast::error_code ec;
#if defined(_WIN32)
    // Beast's file is the stdio one with this compiler: the handle goes in as a C runtime stream.
    const int fd = _open_osfhandle(file.handle, _O_RDONLY | _O_BINARY);
    std::FILE* stream = fd >= 0 ? _fdopen(fd, "rb") : nullptr;
    // Ownership moves step by step: _open_osfhandle gives the handle to the descriptor, and
    // _fdopen gives the descriptor to the stream. After a failure only the current owner may be
    // closed, so _close is right once fd exists and the bare handle is closed otherwise.
    if (!stream) {
      if (fd >= 0) {
        _close(fd);
      } else {
        ServedFolder::CloseHandle(file.handle);
      }
      SendBody(req, http::status::not_found, "text/plain; charset=utf-8", "no such file\n");
      return;
    }
    opened.native_handle(stream);
#else
    opened.native_handle(static_cast<beast::file::native_handle_type>(file.handle));
#endif
    http::file_body::value_type body;
    // reset takes over the file and asks for its size, which is the step that can fail. The file
    // is closed when the body that holds it is destroyed, on the error path too.
    body.reset(std::move(opened), ec);
    if (ec) {
      SendBody(req, http::status::not_found, "text/plain; charset=utf-8", "no such file\n");
      return;
    }
    const uint64_t size = body.size();
    const std::string_view type = MimeType(file.name);
    // HEAD reports the size of the opened file with an empty body. The size was read above because
    // the GET branch moves the body into its response.
    if (req.method() == http::verb::head) {
      auto res =
          std::make_shared<http::response<http::empty_body>>(http::status::ok, req.version());
      res->set(http::field::content_type, type);
      res->set(http::field::cache_control, "no-store");
      res->content_length(size);
      res->keep_alive(req.keep_alive());
      Send(res);
      return;
    }
    // An open file can be moved but not copied, so the response is built in place: the first tuple
    // constructs the body, the second the status line.
    auto res = std::make_shared<http::response<http::file_body>>(
        std::piecewise_construct, std::make_tuple(std::move(body)),
        std::make_tuple(http::status::ok, req.version()));
    res->set(http::field::content_type, type);
    res->set(http::field::cache_control, "no-store");
    res->set("X-Content-Type-Options", "nosniff");
    res->content_length(size);
    res->keep_alive(req.keep_alive());
    Send(res);
  }

  template <class Response>
  void Send(std::shared_ptr<Response> res) {
    using Serializer =
        http::response_serializer<typename Response::body_type, typename Response::fields_type>;
    // The serializer refers to the response without owning it. Both are therefore shared and
    // captured by each write's handler, which keeps them alive until the last piece is out.
    WriteSome(res, std::make_shared<Serializer>(*res));
  }

  // The timeout counts from the last progress, so a slow download goes on for as long as the
  // client keeps reading, and one that stops reading is cut.
  template <class Response, class Serializer>
  void WriteSome(std::shared_ptr<Response> res, std::shared_ptr<Serializer> serializer) {
    stream_.expires_after(state_->config.http_timeout);
    http::async_write_some(
        stream_, *serializer,
        [self = shared_from_this(), res, serializer](beast::error_code ec, size_t) {
          if (!ec && !serializer->is_done()) {
            self->WriteSome(res, serializer);
            return;
          }
          // need_eof is true when the end of the connection has to mark the end of the response,
          // as it does without keep-alive. In that case, or after an error, nothing more is
          // started and the session ends; otherwise the same connection reads its next request.
          if (ec || res->need_eof()) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
          }
          self->Read();
        });
  }

  std::shared_ptr<ServerState> state_;
  const uint64_t id_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

// One accept is outstanding at a time, and its handler starts the next one: directly after a
// connection, or through the timer after an error. Each socket gets its own strand for its
// handlers.
void Accept(const std::shared_ptr<ServerState>& state) {
  state->acceptor->async_accept(
      net::make_strand(state->ioc), [state](beast::error_code ec, tcp::socket socket) {
        // Stop closes the acceptor, which completes this accept with an error. Starting another
        // would give the loop new work and keep it from running out.
        if (state->stopping) return;
        if (ec) {
          // Out of descriptors, most often: the pending connection stays in the backlog, so trying
          // again at once would spin. Wait a little, say so once.
          if (!state->accept_trouble_logged) {
            state->accept_trouble_logged = true;
            state->Log("cannot accept connections: " + ec.message() + "; trying again every " +
                       Seconds(kAcceptBackOff));
          }
          // The timer lives in the state, not in the handler, so that Stop can cancel it. A
          // cancelled wait reports an error, and then no accept follows.
          state->accept_back_off.emplace(state->ioc, kAcceptBackOff);
          state->accept_back_off->async_wait([state](beast::error_code wait_ec) {
            if (!wait_ec && !state->stopping) Accept(state);
          });
          return;
        }
        // With a limit of 512, the 513th connection is accepted and closed at once instead of
        // waiting in the backlog. The log flag is cleared by the next connection taken, so each
        // spell of trouble gives one line.
        if (state->connections >= state->config.max_connections) {
          if (!state->accept_trouble_logged) {
            state->accept_trouble_logged = true;
            state->Log("refusing connections: " + std::to_string(state->config.max_connections) +
                       " are open (the limit)");
          }
          beast::error_code ignored;
          socket.close(ignored);
        } else {
          state->accept_trouble_logged = false;
          // A small message right after a picture would otherwise wait for the page's delayed
          // ACK (Nagle's algorithm): about 40 ms on every request of a small element.
          beast::error_code ignored;
          socket.set_option(tcp::no_delay(true), ignored);
          // The temporary pointer goes away after this statement; the read that Start begins holds
          // the session from then on.
          std::make_shared<HttpSession>(state, std::move(socket))->Start();
        }
        Accept(state);
      });
}

}  // namespace

Server::Server(ServerConfig config, BridgeSink* sink) : state_(std::make_shared<ServerState>()) {
  state_->config = std::move(config);
  state_->sink = sink;
}

Server::~Server() { Stop(); }

// Everything the handlers use is set up before the thread starts, so these writes need no lock. On
// failure thread_ stays unjoinable, and a later Stop returns at once.
bool Server::Start(std::string* error) {
  if (!state_->root.Open(state_->config.root, error)) return false;
  if (!state_->assets.Open(state_->config.assets, error)) {
    *error = "the scripts' folder (--web) '" + state_->config.assets.string() + "' does not exist";
    return false;
  }
  beast::error_code ec;
  state_->acceptor.emplace(state_->ioc);
  const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), state_->config.port);
  state_->acceptor->open(endpoint.protocol(), ec);
  // Each step runs only while ec is clear, so the message below reports the first step that
  // failed.
  if (!ec) state_->acceptor->set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) state_->acceptor->bind(endpoint, ec);
  if (!ec) state_->acceptor->listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    *error =
        "cannot listen on 127.0.0.1:" + std::to_string(state_->config.port) + ": " + ec.message();
    return false;
  }
  // With a configured port of 0 the system has picked one, so the real number is read back. The
  // policy is built from it and must exist before the first request is handled.
  state_->port = state_->acceptor->local_endpoint().port();
  state_->policy.emplace(state_->port);
  Accept(state_);
  thread_ = std::thread([state = state_] { state->ioc.run(); });
  return true;
}

uint16_t Server::port() const { return state_->port; }

std::string Server::url() const { return "http://127.0.0.1:" + std::to_string(state_->port) + "/"; }

void Server::Stop() {
  if (!thread_.joinable()) return;
  // The acceptor, the timer and the closers belong to the network thread, so the closing is posted
  // there instead of being done by the caller.
  net::post(state_->ioc, [state = state_] {
    state->stopping = true;
    beast::error_code ignored;
    state->acceptor->close(ignored);
    if (state->accept_back_off) state->accept_back_off->cancel();
    std::vector<std::shared_ptr<WsSession>> live;
    {
      std::lock_guard<std::mutex> lock(state->sessions_mu);
      for (auto& entry : state->sessions) {
        if (auto session = entry.second.lock()) live.push_back(std::move(session));
      }
    }
    for (auto& session : live) ShutdownBridgeSession(*session);
    // Closers erase themselves as their sessions die.
    std::vector<std::function<void()>> closers;
    // Closing works on a copy, because a session that dies during the loop erases its map entry,
    // which would invalidate an iterator standing on it.
    for (auto& entry : state->http_closers) closers.push_back(entry.second);
    for (auto& close : closers) close();
  });
  // Once every socket is closed the loop ends by itself; bridge sockets get their close
  // handshakes, bounded by the grace timers. The guard only stops a loop that hangs anyway.
  std::atomic<bool> done{false};
  // The guard looks every 5 ms and stops the loop after twice kCloseGrace. It holds a reference to
  // the local flag, so it has to be joined before Stop returns.
  std::thread guard([this, &done] {
    const auto give_up = std::chrono::steady_clock::now() + kCloseGrace * 2;
    while (!done && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) state_->ioc.stop();
  });
  thread_.join();
  done = true;
  guard.join();
  // Sessions the loop could not finish get their OnClosed here; no other thread runs them now.
  std::vector<std::shared_ptr<WsSession>> left;
  {
    std::lock_guard<std::mutex> lock(state_->sessions_mu);
    for (auto& entry : state_->sessions) {
      if (auto session = entry.second.lock()) left.push_back(std::move(session));
    }
  }
  for (auto& session : left) FinishBridgeSession(*session, "the host shut down");
  // What other threads posted after the loop ended is run now, so it is freed (every session
  // has finished, so each piece returns at once); nothing more is queued from here on.
  {
    std::lock_guard<std::mutex> lock(state_->post_mu);
    state_->loop_ended = true;
  }
  // A finished run leaves the io_context stopped, and poll would do nothing without restart. poll
  // runs the handlers that are ready and does not wait for timers.
  state_->ioc.restart();
  state_->ioc.poll();
}

}  // namespace wfserve
