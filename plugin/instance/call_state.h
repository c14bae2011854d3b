// CallState: how the call stands as this instance knows it, for an element with events="on":
// the channel, the local uid, whether it is joined, the remote users in join order, the
// remote user drawn, the connection and the last failure. Kept from the same events and
// failures the page hears of, so a page that starts listening late can ask for it once
// ("GetCallState") and then follow the events.
//
// Threads: engine threads and the main thread update it (every operation takes mutex_);
// ToVar runs on the main thread.
#ifndef WF_PLUGIN_INSTANCE_CALL_STATE_H_
#define WF_PLUGIN_INSTANCE_CALL_STATE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ppapi/cpp/lock.h"
#include "ppapi/cpp/thread_annotations.h"
#include "ppapi/cpp/var_dictionary.h"

namespace corvale {

// One failed engine or host step, as the page gets it.
struct CallFailure {
  std::string operation;
  int status = 0;
  std::string description;
};

class CallState {
 public:
  // The connection as the module knows it; names as the page reads them.
  enum class Connection {
    kConnecting,
    kConnected,
    kInterrupted,
    kReconnected,
    kLost,
    kFailed,
    kLeft
  };

  CallState() = default;
  CallState(const CallState&) = delete;
  CallState& operator=(const CallState&) = delete;

  // Main thread, in Init: the element's channel; the call is connecting from here on.
  void Start(const std::string& channel);

  // Any thread: the engine's events.
  void Joined(uint32_t uid);
  void Rejoined(uint32_t uid);
  void Left();
  void Interrupted();
  void Lost();
  void UserJoined(uint32_t uid);
  void UserOffline(uint32_t uid);
  // The remote user the upper half is said to show (as remoteVideoDrawn names it), or none.
  void Drawn(std::optional<uint32_t> uid);
  // A failed step. A failed joinChannel means the call did not start: the connection fails.
  void Failed(CallFailure failure);

  // Main thread: {"channel", "uid", "joined", "users", "drawnUser", "connection",
  // "lastFailure"}, in this order.
  pp::VarDictionary ToVar();

  static const char* ConnectionName(Connection connection);

 private:
  pp::Lock mutex_;
  std::string channel_ WF_GUARDED_BY(mutex_);
  std::optional<uint32_t> uid_ WF_GUARDED_BY(mutex_);  // kept after leaving; none before joining
  bool joined_ WF_GUARDED_BY(mutex_) = false;
  std::vector<uint32_t> users_ WF_GUARDED_BY(mutex_);  // in join order, each once
  std::optional<uint32_t> drawnUser_ WF_GUARDED_BY(mutex_);
  Connection connection_ WF_GUARDED_BY(mutex_) = Connection::kConnecting;
  std::optional<CallFailure> lastFailure_ WF_GUARDED_BY(mutex_);
};

}  // namespace corvale

#endif  // WF_PLUGIN_INSTANCE_CALL_STATE_H_
