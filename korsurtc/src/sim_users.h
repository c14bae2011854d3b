// Simulated remote users: members of a channel that send video from a thread of their own,
// joining and leaving at chosen times.
#ifndef KORSURTC_SRC_SIM_USERS_H_
#define KORSURTC_SRC_SIM_USERS_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "channel_bus.h"
#include "library_thread.h"
#include "video_source.h"

namespace korsurtc {

struct SimUserConfig {
  std::string channel;
  uid_t uid = 0;
  bool sendsVideo = true;
  int joinAfterMs = 0;   // <= 0: joined by the constructor
  int leaveAfterMs = 0;  // > 0: leaves this long after joining
  std::string encryptionKey;
};

// The user's thread waits for the join time, joins, sends a frame per interval and leaves at
// the leave time; the destructor stops it and leaves if still in.
class SimUser {
 public:
  // A user that joins at once answers the bus's status in *status (0 when joined or later).
  SimUser(SimUserConfig config, std::unique_ptr<VideoSource> video, int* status);
  ~SimUser();
  SimUser(const SimUser&) = delete;
  SimUser& operator=(const SimUser&) = delete;

  uid_t uid() const { return config_.uid; }
  bool inChannel() const;
  // Any thread: what the user sends from its next frame on (null: the same source), and
  // whether it sends at all; members of the channel see a change of the latter.
  void setVideo(std::unique_ptr<VideoSource> video, bool sendsVideo);
  int patternId() const;

 private:
  void run();
  bool joinNow();  // mutex_ held

  const SimUserConfig config_;
  mutable std::mutex mutex_;
  // Guarded by mutex_; the user thread holds a share of the source while it draws a frame.
  std::shared_ptr<VideoSource> video_;
  bool sendsVideo_;  // guarded by mutex_
  std::condition_variable wake_;
  bool stopping_ = false;
  bool inChannel_ = false;
  LibraryThread thread_;  // last: starts once the rest exists
};

// The users by uid. Any thread; one mutex.
class SimUsers {
 public:
  static SimUsers& get();
  // Adds a user; KORSURTC_ERR_INVALID_ARGUMENT when another simulated user has the uid.
  int add(const SimUserConfig& config, std::unique_ptr<VideoSource> video, std::string* error);
  int remove(uid_t uid);
  int inChannel(uid_t uid) const;  // 1, 0, or KORSURTC_ERR_NO_SUCH_USER
  // A null video keeps the user's source; KORSURTC_ERR_NO_SUCH_USER for an unknown uid.
  int setVideo(uid_t uid, std::unique_ptr<VideoSource> video, bool sendsVideo);
  int patternOf(uid_t uid) const;  // the user's pattern id, or KORSURTC_ERR_NO_SUCH_USER
  void clear();
  // Pattern of the n-th user added since the last clear: 5, 6, 7, 8, 5, ...
  int nextDefaultPattern();

 private:
  SimUsers() = default;
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_SIM_USERS_H_
