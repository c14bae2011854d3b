// Clips decoded once and played by any number of sources: the host reads a file, the engine
// decodes it here, and every camera or user that names the clip's id shares its frames.
//
// Threads: any; the table is guarded by its own mutex, and a decoded clip is immutable.
#ifndef KORSURTC_SRC_SHARED_CLIPS_H_
#define KORSURTC_SRC_SHARED_CLIPS_H_

#include <map>
#include <memory>
#include <mutex>

#include "y4m.h"

namespace korsurtc {

class SharedClips {
 public:
  static SharedClips& get();

  int add(std::shared_ptr<const Clip> clip);       // the new id, > 0
  std::shared_ptr<const Clip> find(int id) const;  // null when unknown
  int users(int id) const;  // sources playing it, or KORSURTC_ERR_INVALID_ARGUMENT
  bool release(int id);     // sources keep playing their share
  void clear();

 private:
  mutable std::mutex mu_;
  std::map<int, std::shared_ptr<const Clip>> clips_;  // guarded by mu_
  int lastId_ = 0;                                    // guarded by mu_
};

}  // namespace korsurtc

#endif  // KORSURTC_SRC_SHARED_CLIPS_H_
