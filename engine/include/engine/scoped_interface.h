// ScopedInterface<T>: the module's hold on one engine object that it must give back (the
// engine, its media engine, a device control or device list, a frame copy). The holder gives
// the object back when it ends, on every path out, exceptions included: with release(), or
// release(false) for the engine itself, which stops every engine thread first. Move-only; an
// empty holder gives back nothing.
//
// Threads: a holder is used by one thread at a time; it may be moved to another (a frame copy
// travels from an engine thread to the main thread).
#ifndef WF_ENGINE_SCOPED_INTERFACE_H_
#define WF_ENGINE_SCOPED_INTERFACE_H_

#include "engine/adapter.h"

namespace corvale {

// How an engine object of type T is given back.
template <typename T>
struct EngineObjectRelease {
  static void Release(T* object) { object->release(); }
};
template <>
struct EngineObjectRelease<engine::IRtcEngine> {
  static void Release(engine::IRtcEngine* engine) { engine->release(false); }
};

template <typename T>
class ScopedInterface {
 public:
  ScopedInterface() = default;
  // Takes over an object the engine handed out; null holds nothing.
  explicit ScopedInterface(T* object) : object_(object) {}
  ~ScopedInterface() { reset(); }
  ScopedInterface(const ScopedInterface&) = delete;
  ScopedInterface& operator=(const ScopedInterface&) = delete;
  ScopedInterface(ScopedInterface&& other) noexcept : object_(other.object_) {
    other.object_ = nullptr;
  }
  // Gives back what this holder held, then takes over what other held.
  ScopedInterface& operator=(ScopedInterface&& other) noexcept {
    if (this != &other) {
      reset(other.object_);
      other.object_ = nullptr;
    }
    return *this;
  }

  // Gives back the object held (if any), then holds object.
  void reset(T* object = nullptr) {
    T* previous = object_;
    object_ = object;
    if (previous) {
      EngineObjectRelease<T>::Release(previous);
    }
  }

  explicit operator bool() const { return object_ != nullptr; }
  T* operator->() const { return object_; }
  T* get() const { return object_; }

 private:
  T* object_ = nullptr;  // owned: given back when the holder ends
};

// Asks the engine for the sub-interface with the id. Acquisition counts as successful only
// when the engine answers 0 and a non-null object; otherwise the holder is empty, and
// *status (when asked for) is the engine's answer, or -1 for a null object or engine.
template <typename T>
ScopedInterface<T> AcquireInterface(engine::IRtcEngine* engine, engine::InterfaceId id,
                                    int* status = nullptr) {
  void* object = nullptr;
  const int answer = engine ? engine->acquireInterface(id, &object) : -1;
  if (answer != 0 || !object) {
    if (status) {
      *status = answer != 0 ? answer : -1;
    }
    return ScopedInterface<T>();
  }
  if (status) {
    *status = 0;
  }
  return ScopedInterface<T>(static_cast<T*>(object));
}

}  // namespace corvale

#endif  // WF_ENGINE_SCOPED_INTERFACE_H_
