// pp::Lock: a plain, non-recursive mutex; pp::AutoLock holds one for a scope. Both carry the
// thread-safety annotations, so members marked WF_GUARDED_BY(a pp::Lock) are checked by clang.
#ifndef WF_PPAPI_CPP_LOCK_H_
#define WF_PPAPI_CPP_LOCK_H_

#include <mutex>

#include "ppapi/cpp/thread_annotations.h"

namespace pp {

class WF_CAPABILITY("mutex") Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire() WF_ACQUIRE() { mutex_.lock(); }
  void Release() WF_RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class WF_SCOPED_CAPABILITY AutoLock {
 public:
  explicit AutoLock(Lock& lock) WF_ACQUIRE(lock) : lock_(lock) { lock_.Acquire(); }
  ~AutoLock() WF_RELEASE() { lock_.Release(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  Lock& lock_;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_LOCK_H_
