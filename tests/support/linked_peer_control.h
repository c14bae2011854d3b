// The simulated engine's control functions as a program that links the engine sees them, for the
// tests and benchmarks that run serve's simulated peers in-process (serve itself looks them up in
// the engine library the module loaded).
#ifndef WF_TESTS_SUPPORT_LINKED_PEER_CONTROL_H_
#define WF_TESTS_SUPPORT_LINKED_PEER_CONTROL_H_

#include "korsurtc/control.h"
#include "simulated_peers.h"

namespace wftest {

inline wfserve::PeerControl LinkedPeerControl() {
  wfserve::PeerControl control;
  control.add_user = korsurtc_add_user;
  control.remove_user = korsurtc_remove_user;
  control.user_in_channel = korsurtc_user_in_channel;
  control.set_user_video = korsurtc_set_user_video;
  control.set_camera = korsurtc_set_camera;
  control.set_status = korsurtc_set_status;
  control.inject_event = korsurtc_inject_event;
  control.engine_count = korsurtc_engine_count;
  control.engine_id = korsurtc_engine_id;
  control.current_device = korsurtc_current_device;
  control.plug_device = korsurtc_plug_device;
  control.last_error = korsurtc_last_error;
  control.clips = {korsurtc_clip_from_bytes, korsurtc_clip_users, korsurtc_release_clip,
                   korsurtc_last_error};
  return control;
}

}  // namespace wftest

#endif  // WF_TESTS_SUPPORT_LINKED_PEER_CONTROL_H_
