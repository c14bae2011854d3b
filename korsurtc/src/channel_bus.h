// The channels of this process: engines and simulated users that join the same channel name
// with the same encryption see each other, and each sender's frames reach every other member.
#ifndef KORSURTC_SRC_CHANNEL_BUS_H_
#define KORSURTC_SRC_CHANNEL_BUS_H_

#include <string>

#include "video_source.h"
#include "engine/rtc_types.h"

namespace korsurtc {

using korsu::rtc::uid_t;

// A member that receives (an engine). Called under the bus lock, from any thread: it may only
// queue work, never call the bus or take a lock that is held while calling the bus.
class ChannelReceiver {
 public:
  virtual void joined(const std::string& channel, uid_t self) = 0;
  virtual void peerJoined(uid_t uid) = 0;
  virtual void peerLeft(uid_t uid) = 0;
  virtual void peerVideo(uid_t uid, bool enabled) = 0;
  virtual void peerFrame(uid_t uid, const SourceFrame& frame) = 0;

 protected:
  ~ChannelReceiver() = default;
};

// The text members must share to see each other: "" without a secret.
std::string encryptionKey(const std::string& mode, const std::string& secret);

// Any thread; one lock.
class ChannelBus {
 public:
  static ChannelBus& get();

  // Joins `channel` as `requested` (0: a fresh uid), with the encryption key; receiver may be
  // null (a member that only sends). The receiver first gets joined(), then peerJoined() for every
  // member it can see; those members get peerJoined() for it. KORSURTC_ERR_JOIN_REFUSED when the
  // uid is in the channel already.
  int join(const std::string& channel, uid_t requested, const std::string& key, bool sendsVideo,
           ChannelReceiver* receiver, uid_t* assigned);
  // Leaves; the members that saw it get peerLeft(). Nothing when not a member.
  void leave(const std::string& channel, uid_t uid);
  // Starts or stops sending video; the members that see it get peerVideo() for the change.
  void setSendsVideo(const std::string& channel, uid_t uid, bool sendsVideo);
  // Hands the frame to every member that sees the sender, when the sender is a member.
  void publish(const std::string& channel, uid_t uid, const SourceFrame& frame);
  // Members `uid` sees in `channel` (0 when it is not a member).
  int visiblePeers(const std::string& channel, uid_t uid);

  // A uid no member and no earlier call has: auto uids count up from 1001.
  uid_t freshUid();
  // Restarts the auto uids (with nobody in any channel).
  void restartUids();

 private:
  ChannelBus() = default;
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_CHANNEL_BUS_H_
