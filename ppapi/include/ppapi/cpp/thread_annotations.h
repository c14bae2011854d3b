// Thread-safety annotations: what a lock guards and what a function needs held, checked at
// compile time by clang's -Wthread-safety (the clang build makes that an error) and empty
// for every other compiler.
//
//   pp::Lock lock_;
//   int count_ WF_GUARDED_BY(lock_);      // read and written only with lock_ held
//   void Bump() WF_REQUIRES(lock_);       // the caller holds lock_
#ifndef WF_PPAPI_CPP_THREAD_ANNOTATIONS_H_
#define WF_PPAPI_CPP_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
#define WF_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define WF_THREAD_ANNOTATION(x)
#endif

// A type whose objects are locks.
#define WF_CAPABILITY(name) WF_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock for their scope.
#define WF_SCOPED_CAPABILITY WF_THREAD_ANNOTATION(scoped_lockable)
// The member is read and written only with the lock held.
#define WF_GUARDED_BY(lock) WF_THREAD_ANNOTATION(guarded_by(lock))
// The function takes the lock (or, without argument, the object that is a lock).
#define WF_ACQUIRE(...) WF_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function gives the lock back.
#define WF_RELEASE(...) WF_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The caller holds the lock.
#define WF_REQUIRES(...) WF_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The function checks that the capability is held: the analysis takes it as held afterwards.
#define WF_ASSERT_CAPABILITY(x) WF_THREAD_ANNOTATION(assert_capability(x))
// The function is left out of the analysis; its comment says why it is sound.
#define WF_NO_THREAD_SAFETY_ANALYSIS WF_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // WF_PPAPI_CPP_THREAD_ANNOTATIONS_H_
