// One simulated remote user in each channel that a served element joins, so that a page under
// development shows a remote picture without a second browser. The user is added through the
// simulated engine's control interface when the first element of a channel starts, with that
// element's secret (so its encryption matches), and removed when the last one ends.
//
// Threads: main thread (ElementObserver).
#ifndef WFSERVE_SRC_SIMULATED_PEERS_H_
#define WFSERVE_SRC_SIMULATED_PEERS_H_

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "bridge_hub.h"

namespace wfserve {

class SimulatedPeers : public ElementObserver {
 public:
  explicit SimulatedPeers(std::function<void(const std::string&)> log);
  ~SimulatedPeers() override;  // removes the users still present

  void ElementStarted(PP_Instance instance, const wfhost::Attributes& attributes) override;
  void ElementEnded(PP_Instance instance, const wfhost::Attributes& attributes) override;

 private:
  struct Peer {
    unsigned uid = 0;
    int elements = 0;
  };
  using Key = std::pair<std::string, std::string>;  // channel, secret

  static Key KeyOf(const wfhost::Attributes& attributes);

  std::function<void(const std::string&)> log_;
  std::map<Key, Peer> peers_;
};

}  // namespace wfserve

#endif  // WFSERVE_SRC_SIMULATED_PEERS_H_
