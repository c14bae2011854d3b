// The seam between the network thread and the bridge: a thread-safe handle on one bridge
// WebSocket, and the sink that the server hands each connection's events to.
#ifndef WFSERVE_SRC_CONNECTION_H_
#define WFSERVE_SRC_CONNECTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wfserve {

using ConnectionId = uint64_t;

// Threads: every operation may be called from any thread; each queues its work onto the
// connection's network strand and returns at once. After the socket closed they do nothing.
class Connection {
 public:
  virtual ~Connection() = default;
  // Messages leave in the order in which they were queued from one thread.
  virtual void SendText(std::string text) = 0;
  virtual void SendBinary(std::vector<uint8_t> bytes) = 0;
  // Sends what is queued, then the close frame with this code and reason.
  virtual void Close(uint16_t code, std::string reason) = 0;
  // The bridge is done with one message that OnText handed it. A connection stops reading while
  // too many are waiting, so a page that floods the module is slowed down, not buffered without
  // end.
  virtual void MessageHandled() = 0;
};

// Called on the network thread, in order for each connection: OnOpen, any number of OnText,
// then exactly one OnClosed.
class BridgeSink {
 public:
  virtual ~BridgeSink() = default;
  virtual void OnOpen(ConnectionId id, std::shared_ptr<Connection> connection) = 0;
  virtual void OnText(ConnectionId id, std::string text) = 0;
  // A message the bridge does not speak at the framing level (a binary message from the page).
  virtual void OnBadFrame(ConnectionId id, std::string why) = 0;
  virtual void OnClosed(ConnectionId id, std::string why) = 0;
};

}  // namespace wfserve

#endif  // WFSERVE_SRC_CONNECTION_H_
