// ScopedInterface<T>: one engine sub-interface (a device control, a device list, the media
// engine) held for the operation that acquired it, and given back with its release() when the
// holder goes out of scope, on every path out, exceptions included. Nothing is cached between
// operations: each one acquires its own.
//
// Threads: a holder lives on the stack of the one thread that made it.
#ifndef WF_PLUGIN_DEVICES_SCOPED_INTERFACE_H_
#define WF_PLUGIN_DEVICES_SCOPED_INTERFACE_H_

#include "engine/rtc_engine.h"

namespace corvale {

template <typename T>
class ScopedInterface {
 public:
  ScopedInterface() = default;
  // Takes over an object the engine handed out; null holds nothing.
  explicit ScopedInterface(T* object) : object_(object) {}
  ~ScopedInterface() {
    if (object_) {
      object_->release();
    }
  }
  ScopedInterface(const ScopedInterface&) = delete;
  ScopedInterface& operator=(const ScopedInterface&) = delete;
  ScopedInterface(ScopedInterface&& other) noexcept : object_(other.object_) {
    other.object_ = nullptr;
  }
  ScopedInterface& operator=(ScopedInterface&&) = delete;

  explicit operator bool() const { return object_ != nullptr; }
  T* operator->() const { return object_; }
  T* get() const { return object_; }

 private:
  T* object_ = nullptr;  // owned: given back with release()
};

// Asks the engine for the sub-interface with the id. Acquisition counts as successful only
// when the engine answers 0 and a non-null object; otherwise the holder is empty.
template <typename T>
ScopedInterface<T> AcquireInterface(korsu::rtc::IRtcEngine* engine,
                                    korsu::rtc::INTERFACE_ID_TYPE id) {
  if (!engine) {
    return ScopedInterface<T>();
  }
  void* object = nullptr;
  if (engine->acquireInterface(id, &object) != 0 || !object) {
    return ScopedInterface<T>();
  }
  return ScopedInterface<T>(static_cast<T*>(object));
}

}  // namespace corvale

#endif  // WF_PLUGIN_DEVICES_SCOPED_INTERFACE_H_
