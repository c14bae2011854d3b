// One bridge WebSocket of the page server: the handshake, reading page messages into the
// bridge sink, and a bounded write queue whose message in flight stays alive until its write
// completes.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "server_state.h"

namespace wfserve {

namespace websocket = beast::websocket;

// One bridge WebSocket. Every member is used on the network thread only; the Connection
// operations post onto it.
class WsSession : public Connection, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(std::shared_ptr<ServerState> state, ConnectionId id, tcp::socket socket)
      : state_(std::move(state)),
        id_(id),
        ws_(std::move(socket)),
        create_deadline_(ws_.get_executor()) {
    ++state_->connections;
  }
  ~WsSession() override { --state_->connections; }

  void Accept(http::request<http::string_body> request) {
    beast::get_lowest_layer(ws_).expires_never();
    // Pings after half the idle time, so a page that vanished without a close is noticed.
    websocket::stream_base::timeout timeout =
        websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeout.idle_timeout = std::chrono::seconds(30);
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.read_message_max(kMaxMessageBytes);
    ws_.async_accept(request,
                     [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
  }

  // Connection (any thread).
  void SendText(std::string text) override { Queue(Outgoing{false, std::move(text), {}}); }
  void SendBinary(std::vector<uint8_t> bytes) override {
    Queue(Outgoing{true, {}, std::move(bytes)});
  }
  void Close(uint16_t code, std::string reason) override {
    Post([self = shared_from_this(), code, reason = std::move(reason)]() mutable {
      self->StartClose(code, std::move(reason));
    });
  }
  void MessageHandled() override {
    Post([self = shared_from_this()] {
      --self->waiting_;
      if (self->read_paused_ && self->waiting_ < kMaxWaitingMessages) {
        self->read_paused_ = false;
        self->Read();
      }
    });
  }

  // Network thread: the server is going down.
  void Shutdown() {
    StartClose(static_cast<uint16_t>(websocket::close_code::going_away),
               "the host is shutting down");
    grace_.emplace(ws_.get_executor(), kCloseGrace);
    grace_->async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;  // cancelled: the close handshake finished in time
      beast::error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().close(ignored);
    });
  }

  // Network thread (or Stop's thread once the network thread is gone).
  void Finish(const std::string& why) {
    if (finished_) return;
    finished_ = true;
    if (grace_) grace_->cancel();
    create_deadline_.cancel();
    DropWaiting();
    if (opened_) state_->sink->OnClosed(id_, why);
    std::lock_guard<std::mutex> lock(state_->sessions_mu);
    state_->sessions.erase(id_);
  }

 private:
  struct Outgoing {
    bool binary = false;
    std::string text;
    std::vector<uint8_t> bytes;
    size_t size() const { return binary ? bytes.size() : text.size(); }
  };

  void OnAccept(beast::error_code ec) {
    if (ec) {
      state_->Log("bridge handshake failed: " + ec.message());
      Finish("handshake failed");
      return;
    }
    opened_ = true;
    state_->sink->OnOpen(id_, shared_from_this());
    // A socket that never says "create" would hold a connection for as long as it answers pings.
    create_deadline_.expires_after(state_->config.create_timeout);
    create_deadline_.async_wait([self = shared_from_this()](beast::error_code wait_ec) {
      if (wait_ec || self->first_message_seen_) return;
      const std::string why =
          "no \"create\" within " + Seconds(self->state_->config.create_timeout);
      self->state_->Log("bridge connection " + std::to_string(self->id_) + " closed: " + why);
      self->StartClose(static_cast<uint16_t>(websocket::close_code::policy_error), why);
    });
    Read();
  }

  void Read() {
    if (finished_) return;
    ws_.async_read(buffer_,
                   [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec) {
      if (ec == websocket::error::closed) {
        const websocket::close_reason& reason = ws_.reason();
        Finish("closed by the page (" + std::to_string(reason.code) +
               (reason.reason.empty() ? "" : " " + std::string(reason.reason.c_str())) + ")");
      } else if (ec == websocket::error::message_too_big) {
        Finish("a message larger than " + std::to_string(kMaxMessageBytes) + " bytes");
      } else {
        Finish("connection lost: " + ec.message());
      }
      return;
    }
    if (!first_message_seen_) {
      first_message_seen_ = true;
      create_deadline_.cancel();
    }
    if (!ws_.got_text()) {
      buffer_.consume(buffer_.size());
      state_->sink->OnBadFrame(id_, "a binary message (the bridge speaks JSON text)");
    } else {
      std::string text = beast::buffers_to_string(buffer_.data());
      buffer_.consume(buffer_.size());
      ++waiting_;
      state_->sink->OnText(id_, std::move(text));
    }
    if (waiting_ >= kMaxWaitingMessages) {
      read_paused_ = true;  // MessageHandled reads again
      return;
    }
    Read();
  }

  // Onto the strand, while the network loop runs. Work posted after it ended would never run,
  // and would keep its session, and through it the server's state, alive for good.
  template <typename F>
  void Post(F&& work) {
    std::lock_guard<std::mutex> lock(state_->post_mu);
    if (state_->loop_ended) return;
    net::post(ws_.get_executor(), std::forward<F>(work));
  }

  void Queue(Outgoing message) {
    Post([self = shared_from_this(), message = std::move(message)]() mutable {
      if (self->finished_ || self->closing_) return;
      if (self->queued_bytes_ + message.size() > self->state_->config.max_queued_bytes) {
        // The page stopped reading; holding more would only grow the host.
        self->DropWaiting();
        self->StartClose(static_cast<uint16_t>(websocket::close_code::policy_error),
                         "the page does not read its messages");
        return;
      }
      self->queued_bytes_ += message.size();
      self->queue_.push_back(std::move(message));
      self->Write();
    });
  }

  // Drops the messages that wait. The one being written stays until its write completes: the
  // write reads from it.
  void DropWaiting() {
    if (writing_ && !queue_.empty()) {
      queue_.erase(std::next(queue_.begin()), queue_.end());
      queued_bytes_ = queue_.front().size();
    } else {
      queue_.clear();
      queued_bytes_ = 0;
    }
  }

  void StartClose(uint16_t code, std::string reason) {
    if (finished_ || closing_) return;
    closing_ = true;
    close_code_ = code;
    close_text_ = std::move(reason);
    Write();
  }

  void Write() {
    if (writing_ || finished_) return;
    if (queue_.empty()) {
      if (closing_ && !close_sent_) {
        close_sent_ = true;
        writing_ = true;
        ws_.async_close(
            websocket::close_reason(static_cast<websocket::close_code>(close_code_), close_text_),
            [self = shared_from_this()](beast::error_code) { self->writing_ = false; });
      }
      return;
    }
    writing_ = true;
    const Outgoing& front = queue_.front();
    ws_.binary(front.binary);
    const net::const_buffer data =
        front.binary ? net::buffer(front.bytes) : net::buffer(front.text);
    ws_.async_write(data, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing_ = false;
      if (ec) return;  // the read side sees the failure and finishes
      if (!self->queue_.empty()) {
        self->queued_bytes_ -= self->queue_.front().size();
        self->queue_.pop_front();
      }
      self->Write();
    });
  }

  // Declared first: the io_context in the state must outlive the stream.
  std::shared_ptr<ServerState> state_;
  const ConnectionId id_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<Outgoing> queue_;
  size_t queued_bytes_ = 0;
  bool writing_ = false;
  bool opened_ = false;
  bool closing_ = false;
  bool close_sent_ = false;
  bool finished_ = false;
  uint16_t close_code_ = 1000;
  std::string close_text_;
  int waiting_ = 0;
  bool read_paused_ = false;
  std::optional<net::steady_timer>
      grace_;                          // Shutdown: closes the socket if the page does not answer
  net::steady_timer create_deadline_;  // closes a socket whose first message does not come
  bool first_message_seen_ = false;
};

void StartBridgeSession(const std::shared_ptr<ServerState>& state, tcp::socket socket,
                        http::request<http::string_body> request) {
  const ConnectionId id = state->next_id++;
  auto session = std::make_shared<WsSession>(state, id, std::move(socket));
  {
    std::lock_guard<std::mutex> lock(state->sessions_mu);
    state->sessions[id] = session;
  }
  session->Accept(std::move(request));
}

void ShutdownBridgeSession(WsSession& session) { session.Shutdown(); }

void FinishBridgeSession(WsSession& session, const std::string& why) { session.Finish(why); }

}  // namespace wfserve
