/*
 * Loads clips by name on a loader thread and hands each asker the clip's number, or 0 and an
 * error. Acquire answers at once from entries_ if the clip is held; otherwise it notes the
 * callback in waiting_ and queues a job. The loader reads and decodes the file, then posts Finish,
 * which answers everyone waiting for that key. The mutex mu_ guards the jobs, the entries and the
 * byte count, but waiting_ has no lock, so Acquire and the posted work must run on the same
 * thread. A hand-over count keeps a clip from being released before its askers have been called.
 */
#include "clip_library.h"

#include <fstream>
#include <system_error>
#include <utility>

namespace wfserve {
namespace {

constexpr size_t kMaxNameBytes = 1024;

// Whole MiB, rounded up, so that one byte over a limit shows: 1048577 bytes gives "2".
std::string Mib(size_t bytes) { return std::to_string((bytes + (size_t{1} << 20) - 1) >> 20); }

// A page's clip name as a path below a folder: relative, with no empty, "." or ".." element and
// nothing a file system could read as a drive, a stream or an escape.
bool PageRelative(const std::string& name, std::filesystem::path* relative) {
  if (name.empty() || name.size() > kMaxNameBytes || name.front() == '/') return false;
  // The explicit length of 3 keeps the NUL in the search set; without it the string would end
  // before it.
  if (name.find_first_of(std::string("\\:\0", 3)) != std::string::npos) return false;
  std::filesystem::path out;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    // For "a/b.y4m" this gives "a", then "b.y4m" once no slash is left. A doubled or trailing
    // slash gives an empty element and is refused.
    const std::string element = name.substr(start, slash - start);
    if (element.empty() || element == "." || element == "..") return false;
    out /= element;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  *relative = out;
  return true;
}

// The command line's clip: any regular file the user can read (not a FIFO nobody writes).
std::string ReadPath(const std::string& path, size_t limit, std::string* bytes) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return path + ": no such file";
  if (std::filesystem::is_directory(status)) return path + ": a folder, not a clip file";
  if (!std::filesystem::is_regular_file(status)) return path + ": not a regular file";
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return path + ": cannot read the file";
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > limit) return path + ": larger than the " + Mib(limit) + " MiB that clips may take";
  std::ifstream file(path, std::ios::binary);
  bytes->assign(static_cast<size_t>(size), '\0');
  if (!file || (size > 0 && !file.read(&(*bytes)[0], static_cast<std::streamsize>(size)))) {
    return path + ": cannot read the file";
  }
  return "";
}

}  // namespace

const char* const ClipLibrary::kNoSuchClip =
    "\"clip\" names no clip that this server plays: give the path of a .y4m file relative to the "
    "page folder or to --clips";

ClipLibrary::ClipLibrary(ClipControl control, Post post, size_t max_bytes)
    : control_(control), post_(std::move(post)), max_bytes_(max_bytes) {
  // Started in the body, when every member the thread uses has been constructed.
  loader_ = std::thread([this] { Loader(); });
}

// A load in progress is finished before join returns, while queued jobs are dropped and their
// callbacks are not called. After the join no other thread uses entries_, so it is read without
// the lock.
ClipLibrary::~ClipLibrary() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  loader_.join();
  for (const auto& entry : entries_) control_.release_clip(entry.second.clip);
}

// The loader walks folders_ without the lock, so add every folder before the first Acquire.
bool ClipLibrary::AddFolder(const std::filesystem::path& folder, std::string* error) {
  auto served = std::make_unique<ServedFolder>();
  if (!served->Open(folder, error)) return false;
  folders_.push_back(std::move(served));
  return true;
}

// The callback may run before this returns, when the name is refused or the clip is already held.
void ClipLibrary::Acquire(const std::string& name, bool from_page, Done done) {
  std::filesystem::path relative;
  if (from_page && !PageRelative(name, &relative)) return done(0, kNoSuchClip);
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
  // The prefix keeps a page's name and a command line path apart even when their text is equal.
  // Paths are made absolute and normalized, so "x/../a.y4m" and "a.y4m" share one clip.
  const std::string key = from_page ? "page:" + relative.generic_string()
                                    : "path:" + (ec ? name : absolute.lexically_normal().string());
  // While a clip is loading, everyone who asks waits for its hand-over, even once the loader
  // has it: answers come in the order asked.
  const auto loading = waiting_.find(key);
  if (loading != waiting_.end()) {
    loading->second.push_back(std::move(done));
    return;
  }
  int clip = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
      // Raised before the lock is let go, so MakeRoom on the loader thread cannot release the clip
      // while the callback is still taking it.
      ++found->second.handovers;
      clip = found->second.clip;
    }
  }
  if (clip != 0) {
    // Called without mu_, so the callback may itself use the library.
    done(clip, "");
    std::lock_guard<std::mutex> lock(mu_);
    --entries_[key].handovers;
    return;
  }
  // This entry marks the key as loading; later askers join it, so a key has one job at a time.
  waiting_[key].push_back(std::move(done));
  {
    std::lock_guard<std::mutex> lock(mu_);
    jobs_.push_back(Job{key, from_page ? relative.generic_string() : name, from_page});
  }
  wake_.notify_one();
}

size_t ClipLibrary::held_bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return held_;
}

size_t ClipLibrary::clip_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_.size();
}

void ClipLibrary::Loader() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    const Job job = jobs_.front();
    jobs_.pop_front();
    // Reading and decoding run unlocked, so Acquire is not held up by a slow file.
    lock.unlock();

    std::string bytes, shown;
    std::string error = Read(job, &bytes, &shown);
    int clip = 0;
    lock.lock();
    // Kept because bytes is emptied before the size is needed again. The limit counts file bytes,
    // not decoded size.
    const size_t size = bytes.size();
    if (error.empty() && !MakeRoom(size)) {
      error = "clips would take " + Mib(held_ + size) + " MiB in all, more than the " +
              Mib(max_bytes_) + " MiB that this server holds for them; remove users that play " +
              "other clips first";
    }
    if (error.empty()) {
      held_ += size;  // reserved while it is decoded
      lock.unlock();
      const int status = control_.clip_from_bytes(bytes.data(), size, shown.c_str(), &clip);
      if (status < 0) error = control_.last_error();
      // Swapping with an empty string gives the memory back, which clear() need not do.
      std::string().swap(bytes);
      lock.lock();
      if (status < 0) {
        held_ -= size;
        clip = 0;
      } else {
        entries_[job.key] = Entry{clip, size, 1};  // the hand-over below holds it
      }
    }
    lock.unlock();
    // If the library is gone when this runs, the weak pointer is empty and the dangling this is
    // not touched.
    post_([alive = std::weak_ptr<int>(alive_), this, key = job.key, clip, error] {
      if (alive.lock()) Finish(key, clip, error);
    });
    lock.lock();
  }
}

// Answers an empty string on success, otherwise the error for the asker. For a page's name the
// first folder that has the file decides; later ones are not tried even if it is too large.
std::string ClipLibrary::Read(const Job& job, std::string* bytes, std::string* shown_name) {
  *shown_name = job.name;
  if (!job.from_page) return ReadPath(job.name, max_bytes_, bytes);
  const std::filesystem::path relative(job.name);
  for (const auto& folder : folders_) {
    OpenedFile file = folder->OpenFile(relative);
    if (file.verdict != PathResult::Verdict::kFile) continue;
    if (file.name != relative) {  // a folder: the file server's index page is no clip
      ServedFolder::CloseHandle(file.handle);
      return kNoSuchClip;
    }
    bool too_large = false;
    if (ServedFolder::ReadAll(file.handle, max_bytes_, bytes, &too_large)) return "";
    return too_large
               ? job.name + ": larger than the " + Mib(max_bytes_) + " MiB that clips may take"
               : kNoSuchClip;
  }
  return kNoSuchClip;
}

// Call with mu_ held. Releases clips with no users and no pending hand-over, stopping once the new
// one fits: with 90 of 100 held and 30 wanted, at least 20 must go. Clips released on the way stay
// released even if the answer is false.
bool ClipLibrary::MakeRoom(size_t bytes) {
  for (auto it = entries_.begin(); held_ + bytes > max_bytes_ && it != entries_.end();) {
    if (it->second.handovers == 0 && control_.clip_users(it->second.clip) == 0) {
      control_.release_clip(it->second.clip);
      held_ -= it->second.bytes;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  return held_ + bytes <= max_bytes_;
}

void ClipLibrary::Finish(const std::string& key, int clip, const std::string& error) {
  const auto found = waiting_.find(key);
  std::vector<Done> waiting;
  if (found != waiting_.end()) {
    waiting = std::move(found->second);
    // Erased before the callbacks run, so one that asks for the same key again gets the held clip,
    // or a fresh load after a failure, and does not change the list being walked.
    waiting_.erase(found);
  }
  for (const Done& done : waiting) done(clip, error);
  if (clip == 0) return;
  std::lock_guard<std::mutex> lock(mu_);
  const auto entry = entries_.find(key);
  // Gives back the count the loader set to 1; from here on only the clip's users keep it from
  // being released.
  if (entry != entries_.end()) --entry->second.handovers;
}

}  // namespace wfserve
