// The clips that simulated users and cameras play: each file is read and decoded once, by the
// engine (its shared clips), and every source that names it shares that one copy.
//
// Where a clip may come from depends on who names it:
//  - a page (any scenario) names a clip by its path relative to one of the clip folders (the
//    page folder, then --clips), opened as the file server opens files: beneath the folder, no
//    link out of it. Anything else gets one refusal (kNoSuchClip) that tells nothing about any
//    file outside;
//  - the command line (--user clip=) names any file the user can read, with the engine's own
//    error texts.
//
// Bounds: the clips held take at most `max_bytes` (their file sizes) in all. A clip that would
// go beyond that first drops the clips no source plays any more, and is refused when that is
// not enough.
//
// Threads: the constructor, AddFolder, Acquire and every `done` on the main thread; reading and
// decoding on a loader thread of the library's own, which hands the clip over through `post`.
#ifndef WFSERVE_SRC_CLIP_LIBRARY_H_
#define WFSERVE_SRC_CLIP_LIBRARY_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "served_folder.h"

namespace wfserve {

// The engine's shared clips, as its control interface exports them.
struct ClipControl {
  int (*clip_from_bytes)(const void* bytes, size_t size, const char* name, int* clip) = nullptr;
  int (*clip_users)(int clip) = nullptr;
  int (*release_clip)(int clip) = nullptr;
  const char* (*last_error)() = nullptr;
};

class ClipLibrary {
 public:
  static constexpr size_t kDefaultMaxBytes = size_t{512} << 20;
  static const char* const kNoSuchClip;

  using Post = std::function<void(std::function<void()>)>;  // runs a task on the main thread
  using Done = std::function<void(int clip, const std::string& error)>;  // clip 0: refused

  ClipLibrary(ClipControl control, Post post, size_t max_bytes = kDefaultMaxBytes);
  // Stops the loader (after the file it reads) and forgets every clip; sources keep theirs.
  ~ClipLibrary();
  ClipLibrary(const ClipLibrary&) = delete;
  ClipLibrary& operator=(const ClipLibrary&) = delete;

  // A folder that pages may name clips in, looked at in the order added.
  bool AddFolder(const std::filesystem::path& folder, std::string* error);

  // Calls done(clip, "") with a clip id the engine plays, or done(0, why). A clip held already
  // is handed over at once; otherwise done runs from `post` once the loader has it. The id stays
  // valid for the length of the done call.
  void Acquire(const std::string& name, bool from_page, Done done);

  size_t held_bytes() const;  // for tests and the status line
  size_t clip_count() const;

 private:
  struct Entry {
    int clip = 0;
    size_t bytes = 0;
    int handovers = 0;  // done calls not yet returned: the clip is not dropped meanwhile
  };
  struct Job {
    std::string key;
    std::string name;
    bool from_page = false;
  };

  void Loader();
  // Loader thread. Reads the file of a job; "" or why not.
  std::string Read(const Job& job, std::string* bytes, std::string* shown_name);
  // Makes room for `bytes` among the held clips; false when even dropping the idle ones leaves
  // too little. Under mu_.
  bool MakeRoom(size_t bytes);
  // Main thread: a job's end, handed to everyone who asked for it.
  void Finish(const std::string& key, int clip, const std::string& error);

  const ClipControl control_;
  const Post post_;
  const size_t max_bytes_;
  std::vector<std::unique_ptr<ServedFolder>> folders_;  // main thread before the first Acquire

  mutable std::mutex mu_;
  std::map<std::string, Entry> entries_;  // guarded by mu_
  size_t held_ = 0;                       // guarded by mu_: entries' and reserved bytes
  std::deque<Job> jobs_;                  // guarded by mu_
  bool stopping_ = false;                 // guarded by mu_
  std::condition_variable wake_;
  std::map<std::string, std::vector<Done>> waiting_;  // main thread: done calls per key loading
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted tasks run while it lives
  std::thread loader_;
};

}  // namespace wfserve

#endif  // WFSERVE_SRC_CLIP_LIBRARY_H_
