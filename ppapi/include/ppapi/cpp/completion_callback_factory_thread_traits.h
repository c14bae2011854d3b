// Thread traits of pp::CompletionCallbackFactory.
//
// ThreadSafeThreadTraits: a real mutex around making callbacks and CancelAll, and a
// mutex-guarded count on the shared back-pointer. The count's mutex is taken inside the
// factory's and takes nothing itself; together they are the factory's own lock, which is
// never held while outside code runs. Even so, only making callbacks is safe on other
// threads; the callbacks must run on the thread that destroys the factory.
//
// NonThreadSafeThreadTraits: a plain count and a lock that does nothing. Debug builds check
// (through PPB_Core.IsMainThread) that every use stays on the side, main thread or not, where
// the object was made, and that the lock is never taken twice.
#ifndef WF_PPAPI_CPP_COMPLETION_CALLBACK_FACTORY_THREAD_TRAITS_H_
#define WF_PPAPI_CPP_COMPLETION_CALLBACK_FACTORY_THREAD_TRAITS_H_

#include <cstdint>

#include "ppapi/cpp/lock.h"
#include "ppapi/cpp/logging.h"
#include "ppapi/cpp/thread_annotations.h"

namespace pp {
namespace internal {

// For debug checks only: whether the caller is on the main thread (false with no module).
bool IsMainThreadForChecks();

}  // namespace internal

class ThreadSafeThreadTraits {
 public:
  class RefCount {
   public:
    RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    int32_t AddRef() {
      AutoLock lock(lock_);
      return ++ref_;
    }
    int32_t Release() {
      AutoLock lock(lock_);
      PP_DCHECK(ref_ > 0);
      return --ref_;
    }

   private:
    pp::Lock lock_;
    int32_t ref_ WF_GUARDED_BY(lock_) = 0;
  };

  typedef pp::Lock Lock;
  typedef pp::AutoLock AutoLock;
};

class NonThreadSafeThreadTraits {
 public:
  class RefCount {
   public:
    RefCount() {
#ifndef NDEBUG
      is_main_thread_ = internal::IsMainThreadForChecks();
#endif
    }
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    int32_t AddRef() {
      CheckThread();
      return ++ref_;
    }
    int32_t Release() {
      CheckThread();
      PP_DCHECK(ref_ > 0);
      return --ref_;
    }

   private:
    void CheckThread() const {
#ifndef NDEBUG
      PP_DCHECK(is_main_thread_ == internal::IsMainThreadForChecks());
#endif
    }

    int32_t ref_ = 0;
#ifndef NDEBUG
    bool is_main_thread_;
#endif
  };

  class WF_CAPABILITY("mutex") Lock {
   public:
    Lock() {
#ifndef NDEBUG
      is_main_thread_ = internal::IsMainThreadForChecks();
#endif
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { PP_DCHECK(!acquired_); }

    void Acquire() WF_ACQUIRE() {
#ifndef NDEBUG
      PP_DCHECK(is_main_thread_ == internal::IsMainThreadForChecks());
#endif
      PP_DCHECK(!acquired_);
      acquired_ = true;
    }
    void Release() WF_RELEASE() {
      PP_DCHECK(acquired_);
      acquired_ = false;
    }

   private:
    bool acquired_ = false;
#ifndef NDEBUG
    bool is_main_thread_;
#endif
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
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_COMPLETION_CALLBACK_FACTORY_THREAD_TRAITS_H_
