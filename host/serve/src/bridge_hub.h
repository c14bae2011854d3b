// The host side of the page bridge: one element per WebSocket, each with at most one module
// instance. Turns bridge messages into Host calls (create, view changes, page messages,
// destroy), and module output into bridge messages (posted values, console lines, pictures).
//
// Threads: the BridgeSink operations run on the network thread and only queue tasks onto the
// host's main loop (Host::PostTask); everything that touches the Host runs there. The console and
// message listeners run on whichever thread the module wrote from; they only look up a route
// under routes_mu_ and queue onto a connection. element_count() may be read from any thread.
#ifndef WFSERVE_SRC_BRIDGE_HUB_H_
#define WFSERVE_SRC_BRIDGE_HUB_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "connection.h"
#include "wfhost/host.h"

namespace wfserve {

// Told when an element's instance starts and ends (the serve command adds a simulated peer to
// the element's channel). Main thread.
class ElementObserver {
 public:
  virtual ~ElementObserver() = default;
  virtual void ElementStarted(PP_Instance instance, const wfhost::Attributes& attributes) = 0;
  virtual void ElementEnded(PP_Instance instance, const wfhost::Attributes& attributes) = 0;
  // ok with a JSON object's text, or not ok with the reason.
  using ScenarioDone = std::function<void(bool ok, const std::string& result)>;
  // A scenario action from the element's page (JSON text of an object). Calls done once, now
  // or later on the main thread (an action whose clip must be loaded first).
  virtual void Scenario(PP_Instance instance, const wfhost::Attributes& attributes,
                        const std::string& action, ScenarioDone done) = 0;
};

struct HubOptions {
  int max_elements = 16;                        // live instances at once
  std::function<void(const std::string&)> log;  // one line per element event; any thread
  std::function<void(const wfhost::ConsoleEntry&)> console;  // each console line too; any thread
  ElementObserver* observer = nullptr;                       // not owned; may be null
};

class BridgeHub : public BridgeSink {
 public:
  // Installs the host's console and message listeners; the destructor removes them.
  BridgeHub(wfhost::Host& host, HubOptions options);
  ~BridgeHub() override;
  BridgeHub(const BridgeHub&) = delete;
  BridgeHub& operator=(const BridgeHub&) = delete;

  // BridgeSink: network thread.
  void OnOpen(ConnectionId id, std::shared_ptr<Connection> connection) override;
  void OnText(ConnectionId id, std::string text) override;
  void OnBadFrame(ConnectionId id, std::string why) override;
  void OnClosed(ConnectionId id, std::string why) override;

  // Main thread. True when some element may be sent a picture now (a swap completed since its
  // last picture and none is in flight). Cheap enough for a loop predicate.
  bool PicturesDue() const;
  // Main thread. Reads and sends those pictures.
  void SendPictures();
  // Main thread. Ends every element (destroys its instance, closes its socket).
  void EndAll(const std::string& why);

  int element_count() const { return element_count_.load(); }  // any thread

 private:
  struct Element {
    std::shared_ptr<Connection> connection;
    wfhost::Attributes attributes;
    PP_Instance instance = 0;
    bool create_seen = false;
    int64_t swaps_shown = 0;  // CompletedSwapCount when the last picture was read
    bool picture_in_flight = false;
    uint32_t sequence = 0;  // of the last picture sent
  };

  // Main thread.
  void Open(ConnectionId id, std::shared_ptr<Connection> connection);
  void Handle(ConnectionId id, const std::string& text);
  void Create(ConnectionId id, Element& element, const struct ClientMessage& message);
  void ProtocolError(ConnectionId id, const std::string& why);
  void End(ConnectionId id, const std::string& why);
  void Log(const std::string& line) const;

  // Any thread: where a line or message of `instance` goes (null when nowhere).
  std::shared_ptr<Connection> RouteOf(PP_Instance instance) const;

  wfhost::Host& host_;  // not owned
  const HubOptions options_;

  std::map<ConnectionId, Element> elements_;  // main thread
  std::atomic<int> element_count_{0};

  mutable std::mutex routes_mu_;
  std::map<PP_Instance, std::shared_ptr<Connection>> routes_;  // guarded by routes_mu_
  // The element whose instance is being made: its DidCreate may write before its id is known.
  std::shared_ptr<Connection> creating_;  // guarded by routes_mu_
};

}  // namespace wfserve

#endif  // WFSERVE_SRC_BRIDGE_HUB_H_
