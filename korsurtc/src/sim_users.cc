/*
 * Simulated users are kept in one map by uid, and each SimUser that was set up successfully runs a
 * thread that joins if needed, draws frames from its VideoSource, publishes them on the ChannelBus
 * and leaves when its time is up. Two levels of mutex are involved: the map's, taken first by the
 * SimUsers methods, and the user's own, which guards its source, its flags and its waits. The
 * condition variable wake_ lets the destructor and setVideo() interrupt a sleeping thread. Removal
 * takes users out of the map under the lock but stops their threads after it is released.
 */
#include "sim_users.h"

#include <chrono>
#include <map>
#include <utility>

#include <korsurtc/control.h>

#include "changes.h"

namespace korsurtc {

namespace {

const int kUserWidth = 320;
const int kUserHeight = 240;
// Used when the source sets no interval of its own: 1000000 / 30 gives 33333 microseconds between
// frames.
const int kUserFps = 30;

struct UsersState {
  mutable std::mutex mutex;
  std::map<uid_t, std::unique_ptr<SimUser>> users;
  int added = 0;
};

UsersState& state() {
  static UsersState* instance = new UsersState();  // never destroyed: threads may outlive statics
  return *instance;
}

}  // namespace

// A user with no join delay joins here, so the caller learns of a refusal at once; a later join
// can only fail silently in run(). After a refusal no thread is started, yet the user is still
// counted, because the destructor counts down in either case.
SimUser::SimUser(SimUserConfig config, std::unique_ptr<VideoSource> video, int* status)
    : config_(std::move(config)), video_(std::move(video)), sendsVideo_(config_.sendsVideo) {
  *status = KORSURTC_OK;
  if (config_.joinAfterMs <= 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!joinNow()) *status = KORSURTC_ERR_INVALID_ARGUMENT;
  }
  countUp(Counter::kUsers);
  if (*status == KORSURTC_OK) thread_ = LibraryThread([this] { run(); });
}

// stopping_ is set under mutex_ so that the thread can't test it and then fall asleep past the
// notification. The mutex is free again during the join, since run() needs it to wake up and
// return.
SimUser::~SimUser() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  // run() clears inChannel_ when it leaves on time, so the bus is told just once.
  if (inChannel_) ChannelBus::get().leave(config_.channel, config_.uid);
  inChannel_ = false;
  countDown(Counter::kUsers);
}

bool SimUser::inChannel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inChannel_;
}

// Before the user has joined, a new sendsVideo is just stored, and joinNow() passes it to the bus
// later.
void SimUser::setVideo(std::unique_ptr<VideoSource> video, bool sendsVideo) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (video) video_ = std::move(video);
    if (sendsVideo != sendsVideo_) {
      sendsVideo_ = sendsVideo;
      // The bus only queues for its members: it may be called with mutex_ held, as join is.
      if (inChannel_) ChannelBus::get().setSendsVideo(config_.channel, config_.uid, sendsVideo);
    }
  }
  // A user that sends no video and has no leave time waits without a deadline, so switching its
  // video on takes effect only through this wake-up.
  wake_.notify_all();
}

int SimUser::patternId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return video_->patternId();
}

bool SimUser::joinNow() {
  uid_t assigned = 0;
  if (ChannelBus::get().join(config_.channel, config_.uid, config_.encryptionKey, sendsVideo_,
                             nullptr, &assigned) != KORSURTC_OK) {
    return false;
  }
  inChannel_ = true;
  notifyChange();
  return true;
}

void SimUser::run() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!inChannel_) {
    const Clock::time_point joinAt = Clock::now() + std::chrono::milliseconds(config_.joinAfterMs);
    // The predicate keeps a wake-up from setVideo() from ending the delay early: true means stop,
    // false means the join time has come.
    if (wake_.wait_until(lock, joinAt, [this] { return stopping_; })) return;
    if (!joinNow()) return;  // the uid was taken meanwhile: the user never appears
  }
  const Clock::time_point joinedAt = Clock::now();
  const bool leaves = config_.leaveAfterMs > 0;
  // The leave delay counts from joining, not from creation: with joinAfterMs 1000 and leaveAfterMs
  // 500 the user leaves about 1500 ms after its thread starts.
  const Clock::time_point leaveAt = joinedAt + std::chrono::milliseconds(config_.leaveAfterMs);
  Clock::time_point next = joinedAt;
  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    if (leaves && now >= leaveAt) {
      ChannelBus::get().leave(config_.channel, config_.uid);
      inChannel_ = false;
      lock.unlock();
      notifyChange();
      return;
    }
    if (!sendsVideo_ || now < next) {
      // The maximum stands for no deadline. With the next frame 20 ms away and the leave time 5 ms
      // away, the wait is cut to 5 ms.
      Clock::time_point until = sendsVideo_ ? next : Clock::time_point::max();
      if (leaves && leaveAt < until) until = leaveAt;
      // A change of the video wakes the wait too.
      if (until == Clock::time_point::max()) {
        wake_.wait(lock);
      } else {
        wake_.wait_until(lock, until);
      }
      // Start over after whatever ended the wait, because the stop flag, the leave time and the
      // video setting may all have changed meanwhile.
      continue;
    }
    // This share keeps the source alive if setVideo() replaces it while the frame is drawn without
    // the lock.
    const std::shared_ptr<VideoSource> video = video_;
    const auto interval = std::chrono::microseconds(video->intervalUs(kUserFps));
    // Stepping from the planned time, not from now, keeps delays from adding up. A thread that
    // fell behind skips ahead and sends no burst: planned at 0, running at 100000 us with a 33333
    // us interval, the next frame is due at 133333.
    next += interval;
    if (next < now) next = now + interval;
    lock.unlock();
    const SourceFrame frame = video->next(kUserWidth, kUserHeight);
    if (frame.pixels) ChannelBus::get().publish(config_.channel, config_.uid, frame);
    lock.lock();
  }
}

SimUsers& SimUsers::get() {
  static SimUsers instance;
  return instance;
}

int SimUsers::add(const SimUserConfig& config, std::unique_ptr<VideoSource> video,
                  std::string* error) {
  UsersState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A user that has already left its channel still occupies its uid here until remove() or
  // clear().
  if (s.users.count(config.uid) != 0) {
    *error = "uid " + std::to_string(config.uid) + " is already a simulated user";
    return KORSURTC_ERR_INVALID_ARGUMENT;
  }
  int status;
  auto user = std::make_unique<SimUser>(config, std::move(video), &status);
  if (status != KORSURTC_OK) {
    *error = "uid " + std::to_string(config.uid) + " is already in channel " + config.channel;
    return status;
  }
  s.users[config.uid] = std::move(user);
  return KORSURTC_OK;
}

int SimUsers::remove(uid_t uid) {
  // Destroying a user waits for its thread, which may be in the middle of a frame; outside the
  // map's lock that doesn't hold up calls about other users.
  std::unique_ptr<SimUser> user;  // stopped outside the lock
  {
    UsersState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.users.find(uid);
    if (found == s.users.end()) return KORSURTC_ERR_NO_SUCH_USER;
    user = std::move(found->second);
    s.users.erase(found);
  }
  user.reset();
  return KORSURTC_OK;
}

int SimUsers::inChannel(uid_t uid) const {
  UsersState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.users.find(uid);
  if (found == s.users.end()) return KORSURTC_ERR_NO_SUCH_USER;
  // A user still waiting to join, or one that has left on time, is known but answers 0.
  return found->second->inChannel() ? 1 : 0;
}

int SimUsers::setVideo(uid_t uid, std::unique_ptr<VideoSource> video, bool sendsVideo) {
  UsersState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.users.find(uid);
  if (found == s.users.end()) return KORSURTC_ERR_NO_SUCH_USER;
  found->second->setVideo(std::move(video), sendsVideo);
  return KORSURTC_OK;
}

int SimUsers::patternOf(uid_t uid) const {
  UsersState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.users.find(uid);
  if (found == s.users.end()) return KORSURTC_ERR_NO_SUCH_USER;
  return found->second->patternId();
}

void SimUsers::clear() {
  std::map<uid_t, std::unique_ptr<SimUser>> users;
  {
    UsersState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    users.swap(s.users);
    s.added = 0;
  }
  users.clear();
}

int SimUsers::nextDefaultPattern() {
  UsersState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The counter moves with each call, whether or not a user is then added: count 3 gives 8, count
  // 4 gives 5 again.
  return 5 + (s.added++ % 4);
}

}  // namespace korsurtc
