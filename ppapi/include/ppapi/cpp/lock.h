// pp::Lock: a plain, non-recursive mutex; pp::AutoLock holds one for a scope.
#ifndef WF_PPAPI_CPP_LOCK_H_
#define WF_PPAPI_CPP_LOCK_H_

#include <mutex>

namespace pp {

class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire() { mutex_.lock(); }
  void Release() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class AutoLock {
 public:
  explicit AutoLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  ~AutoLock() { lock_.Release(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  Lock& lock_;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_LOCK_H_
