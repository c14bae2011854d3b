// One simulated remote user in each channel that a served element joins, so that a page under
// development shows a remote picture without a second browser. The user is added through the
// simulated engine's control interface when the first element of a channel starts, with that
// element's secret (so its encryption matches), and removed when the last one ends.
//
// The host never links the engine: the control functions are looked up in the engine library
// that the loaded module brought in, so an engine without them simply gives no peer.
//
// Threads: main thread (ElementObserver).
#ifndef WFSERVE_SRC_SIMULATED_PEERS_H_
#define WFSERVE_SRC_SIMULATED_PEERS_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "bridge_hub.h"
#include "korsurtc/control.h"

namespace wfserve {

// The control functions used, as the engine library exports them.
struct PeerControl {
  int (*add_user)(const char* channel, const korsurtc_user_desc* desc, unsigned* uid) = nullptr;
  int (*remove_user)(unsigned uid) = nullptr;
  const char* (*last_error)() = nullptr;
};

class SimulatedPeers : public ElementObserver {
 public:
  // After the module has loaded: null with *why set when its engine has no control interface.
  static std::unique_ptr<SimulatedPeers> Attach(std::function<void(const std::string&)> log, std::string* why);
  SimulatedPeers(PeerControl control, std::function<void(const std::string&)> log);
  ~SimulatedPeers() override;  // removes the users still present; before the module is unloaded

  void ElementStarted(PP_Instance instance, const wfhost::Attributes& attributes) override;
  void ElementEnded(PP_Instance instance, const wfhost::Attributes& attributes) override;

 private:
  struct Peer {
    unsigned uid = 0;
    int elements = 0;
  };
  using Key = std::pair<std::string, std::string>;  // channel, secret

  static Key KeyOf(const wfhost::Attributes& attributes);

  const PeerControl control_;
  std::function<void(const std::string&)> log_;
  std::map<Key, Peer> peers_;
};

}  // namespace wfserve

#endif  // WFSERVE_SRC_SIMULATED_PEERS_H_
