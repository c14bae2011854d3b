/*
 * Passes join, leave, video and frame events between the members of named channels. Members see
 * each other only when their keys are equal, so one channel name can hold several groups unaware
 * of each other. join() registers a member; leave(), setSendsVideo() and publish() then look it up
 * by channel and uid and do nothing when it is absent. Receivers are called with the one mutex
 * held, which keeps their events in bus order, and a call back into the bus from there would
 * deadlock.
 */
#include "channel_bus.h"

#include <map>
#include <mutex>
#include <vector>

#include <korsurtc/control.h>

namespace korsurtc {

namespace {

struct Member {
  uid_t uid;
  std::string key;
  bool sendsVideo;
  ChannelReceiver* receiver;
};

struct BusState {
  std::mutex mutex;
  std::map<std::string, std::vector<Member>> channels;
  uid_t nextUid = 1001;
};

BusState& state() {
  static BusState* instance = new BusState();  // never destroyed: threads may outlive statics
  return *instance;
}

Member* findMember(std::vector<Member>& members, uid_t uid) {
  for (Member& member : members) {
    if (member.uid == uid) return &member;
  }
  return nullptr;
}

// Searches every channel, so an automatic uid is unlike that of any current member, while a
// requested uid only has to be free in its own channel.
bool uidInUse(const BusState& s, uid_t uid) {
  for (const auto& channel : s.channels) {
    for (const Member& member : channel.second) {
      if (member.uid == uid) return true;
    }
  }
  return false;
}

// The caller holds the bus lock. Skips 0, which join() reads as a request for an automatic uid,
// and uids in use: if a member has 1001, the answer is 1002 and nextUid becomes 1003.
uid_t takeFreshUid(BusState& s) {
  while (s.nextUid == 0 || uidInUse(s, s.nextUid)) ++s.nextUid;
  return s.nextUid++;
}

}  // namespace

std::string encryptionKey(const std::string& mode, const std::string& secret) {
  // A mode without a secret gives the empty key too. An empty mode with secret "abc" gives
  // "aes-128-xts\nabc", so it matches members that name that mode.
  if (secret.empty()) return std::string();
  return (mode.empty() ? std::string("aes-128-xts") : mode) + '\n' + secret;
}

ChannelBus& ChannelBus::get() {
  static ChannelBus instance;
  return instance;
}

int ChannelBus::join(const std::string& channel, uid_t requested, const std::string& key,
                     bool sendsVideo, ChannelReceiver* receiver, uid_t* assigned) {
  BusState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<Member>& members = s.channels[channel];
  // A refusal needs an existing member, so it cannot leave behind an empty channel created by the
  // lookup above.
  if (requested != 0 && findMember(members, requested) != nullptr) {
    return KORSURTC_ERR_JOIN_REFUSED;
  }
  const uid_t uid = requested != 0 ? requested : takeFreshUid(s);
  if (receiver != nullptr) receiver->joined(channel, uid);
  for (const Member& other : members) {
    if (other.key != key) continue;  // other encryption: neither sees the other
    if (receiver != nullptr) receiver->peerJoined(other.uid);
    if (other.receiver != nullptr) other.receiver->peerJoined(uid);
  }
  // Added only after the loop, so the new member is not announced to itself.
  members.push_back(Member{uid, key, sendsVideo, receiver});
  *assigned = uid;
  return KORSURTC_OK;
}

void ChannelBus::leave(const std::string& channel, uid_t uid) {
  BusState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.channels.find(channel);
  if (found == s.channels.end()) return;
  std::vector<Member>& members = found->second;
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (it->uid != uid) continue;
    // Copied because erase() invalidates the iterator; for the same reason the loop must end after
    // this removal.
    const std::string key = it->key;
    members.erase(it);
    for (const Member& other : members) {
      if (other.key == key && other.receiver != nullptr) other.receiver->peerLeft(uid);
    }
    break;
  }
  if (members.empty()) s.channels.erase(found);
}

void ChannelBus::setSendsVideo(const std::string& channel, uid_t uid, bool sendsVideo) {
  BusState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.channels.find(channel);
  if (found == s.channels.end()) return;
  Member* self = findMember(found->second, uid);
  // Setting the same value again sends no event, so receivers hear only real changes.
  if (self == nullptr || self->sendsVideo == sendsVideo) return;
  self->sendsVideo = sendsVideo;
  for (const Member& other : found->second) {
    if (other.uid != uid && other.key == self->key && other.receiver != nullptr) {
      other.receiver->peerVideo(uid, sendsVideo);
    }
  }
}

void ChannelBus::publish(const std::string& channel, uid_t uid, const SourceFrame& frame) {
  BusState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.channels.find(channel);
  if (found == s.channels.end()) return;
  const Member* self = findMember(found->second, uid);
  if (self == nullptr || !self->sendsVideo) return;
  for (const Member& other : found->second) {
    if (other.uid != uid && other.key == self->key && other.receiver != nullptr) {
      other.receiver->peerFrame(uid, frame);
    }
  }
}

int ChannelBus::visiblePeers(const std::string& channel, uid_t uid) {
  BusState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.channels.find(channel);
  if (found == s.channels.end()) return 0;
  const Member* self = findMember(found->second, uid);
  if (self == nullptr) return 0;
  int count = 0;
  for (const Member& other : found->second) {
    if (other.uid != uid && other.key == self->key) ++count;
  }
  return count;
}

uid_t ChannelBus::freshUid() {
  BusState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return takeFreshUid(s);
}

void ChannelBus::restartUids() {
  BusState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.nextUid = 1001;
}

}  // namespace korsurtc
