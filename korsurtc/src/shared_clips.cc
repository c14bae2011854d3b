/*
 * Keeps one mutex-guarded table of shares in decoded clips, from which VideoSource::create takes
 * its own share by id; erasing an entry drops only the table's share.
 */
#include "shared_clips.h"

#include <korsurtc/control.h>

namespace korsurtc {

SharedClips& SharedClips::get() {
  static SharedClips* clips = new SharedClips();  // never destroyed: sources may outlive exit
  return *clips;
}

int SharedClips::add(std::shared_ptr<const Clip> clip) {
  std::lock_guard<std::mutex> lock(mu_);
  // The first id is 1, leaving 0 to mean "no shared clip" in a SourceSpec; release() and clear()
  // never rewind the counter, so a stale id cannot find a newer clip.
  const int id = ++lastId_;
  clips_.emplace(id, std::move(clip));
  return id;
}

std::shared_ptr<const Clip> SharedClips::find(int id) const {
  std::lock_guard<std::mutex> lock(mu_);
  const auto it = clips_.find(id);
  return it == clips_.end() ? nullptr : it->second;
}

int SharedClips::users(int id) const {
  std::lock_guard<std::mutex> lock(mu_);
  const auto it = clips_.find(id);
  if (it == clips_.end()) return KORSURTC_ERR_INVALID_ARGUMENT;
  // With two sources holding the clip, use_count() is 3 and the answer 2.
  return static_cast<int>(it->second.use_count() - 1);  // every share but the table's
}

bool SharedClips::release(int id) {
  std::lock_guard<std::mutex> lock(mu_);
  return clips_.erase(id) > 0;
}

void SharedClips::clear() {
  std::lock_guard<std::mutex> lock(mu_);
  clips_.clear();
}

}  // namespace korsurtc
