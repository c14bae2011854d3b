// pp::CompletionCallbackFactory<T, ThreadTraits>: makes completion callbacks that call a
// method of one bound object, and that do nothing once the factory is gone (or after
// CancelAll).
//
// Each callback owns a heap record with a reference on the factory's shared back-pointer and
// copies of up to three bound arguments, held by value. Running the callback calls
// (object->*method)(result, args...) if the object still exists, then frees the record:
// the bound arguments are destroyed whether or not the method ran, so an owning argument
// releases what it carries when its target is gone. A callback that never runs keeps its
// record (and the back-pointer) alive.
//
// Threads: with ThreadSafeThreadTraits (the default) callbacks may be made on any thread.
// Running callbacks, CancelAll and destruction belong to the thread that destroys the
// factory (normally the main thread, the callbacks arriving through CallOnMainThread).
// Destruction is not locked.
#ifndef WF_PPAPI_CPP_COMPLETION_CALLBACK_FACTORY_H_
#define WF_PPAPI_CPP_COMPLETION_CALLBACK_FACTORY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ppapi/c/pp_completion_callback.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/completion_callback_factory_thread_traits.h"
#include "ppapi/cpp/logging.h"
#include "ppapi/cpp/thread_annotations.h"

namespace pp {

template <typename T, typename ThreadTraits = ThreadSafeThreadTraits>
class CompletionCallbackFactory {
 public:
  explicit CompletionCallbackFactory(T* object = nullptr) : object_(object) { InitBackPointer(); }
  // Callbacks still in flight become no-ops that only free themselves.
  ~CompletionCallbackFactory() { ResetBackPointer(); }
  CompletionCallbackFactory(const CompletionCallbackFactory&) = delete;
  CompletionCallbackFactory& operator=(const CompletionCallbackFactory&) = delete;

  // Turns every callback made so far into a no-op; later callbacks work again.
  void CancelAll() {
    typename ThreadTraits::AutoLock lock(lock_);
    ResetBackPointer();
    InitBackPointer();
  }

  // Binds the object once, for a factory constructed without one.
  void Initialize(T* object) {
    PP_DCHECK(object);
    PP_DCHECK(!object_);
    object_ = object;
  }

  T* GetObject() { return object_; }

  // A required callback (flags 0) for method, carrying copies of args.
  template <typename... Params, typename... Args>
  CompletionCallback NewCallback(void (T::*method)(int32_t, Params...), Args&&... args) {
    return NewCallbackWithFlags(PP_COMPLETIONCALLBACK_FLAG_NONE, method,
                                std::forward<Args>(args)...);
  }

  // The same with the optional flag: the host may complete synchronously instead.
  template <typename... Params, typename... Args>
  CompletionCallback NewOptionalCallback(void (T::*method)(int32_t, Params...), Args&&... args) {
    return NewCallbackWithFlags(PP_COMPLETIONCALLBACK_FLAG_OPTIONAL, method,
                                std::forward<Args>(args)...);
  }

 private:
  // Shared by the factory and every live callback record; counted, and freed with its last
  // reference (which may outlive the factory).
  class BackPointer {
   public:
    explicit BackPointer(CompletionCallbackFactory* factory) : factory_(factory) {}
    BackPointer(const BackPointer&) = delete;
    BackPointer& operator=(const BackPointer&) = delete;

    void AddRef() { ref_.AddRef(); }
    void Release() {
      if (ref_.Release() == 0) {
        delete this;
      }
    }
    void DropFactory() { factory_ = nullptr; }
    T* GetObject() { return factory_ ? factory_->GetObject() : nullptr; }

   private:
    ~BackPointer() = default;

    typename ThreadTraits::RefCount ref_;
    CompletionCallbackFactory* factory_;  // not owned; null once the factory is gone
  };

  // The method and the bound arguments, stored as the method's parameter types decay.
  template <typename... Params>
  class Dispatcher {
   public:
    typedef void (T::*Method)(int32_t, Params...);

    template <typename... Args>
    explicit Dispatcher(Method method, Args&&... args)
        : method_(method), args_(std::forward<Args>(args)...) {}

    // Runs at most once: each argument is passed on as the parameter wants it (a by-value
    // parameter takes the stored value over, a reference parameter sees it).
    void operator()(T* object, int32_t result) {
      Call(object, result, std::index_sequence_for<Params...>());
    }

   private:
    template <std::size_t... I>
    void Call(T* object, int32_t result, std::index_sequence<I...>) {
      (object->*method_)(result, std::forward<Params>(std::get<I>(args_))...);
    }

    Method method_;
    std::tuple<std::decay_t<Params>...> args_;
  };

  // One callback's record: the user data of the PP_CompletionCallback.
  template <typename DispatcherType>
  class CallbackData {
   public:
    CallbackData(BackPointer* back_pointer, DispatcherType&& dispatcher)
        : back_pointer_(back_pointer), dispatcher_(std::move(dispatcher)) {
      back_pointer_->AddRef();
    }
    ~CallbackData() { back_pointer_->Release(); }
    CallbackData(const CallbackData&) = delete;
    CallbackData& operator=(const CallbackData&) = delete;

    // The host's call. No exception may unwind into its frames: one from the method is dropped.
    static void Thunk(void* user_data, int32_t result) noexcept {
      std::unique_ptr<CallbackData> self(static_cast<CallbackData*>(user_data));
      try {
        T* object = self->back_pointer_->GetObject();
        if (object) {
          self->dispatcher_(object, result);
        }
      } catch (...) {
      }
    }  // the record, with its bound arguments, is freed here either way

   private:
    BackPointer* back_pointer_;  // one reference held
    DispatcherType dispatcher_;
  };

  template <typename... Params, typename... Args>
  CompletionCallback NewCallbackWithFlags(int32_t flags, void (T::*method)(int32_t, Params...),
                                          Args&&... args) {
    static_assert(sizeof...(Params) <= 3, "at most three bound arguments");
    static_assert(sizeof...(Params) == sizeof...(Args),
                  "one bound argument for each parameter after the result");
    typedef Dispatcher<Params...> DispatcherType;
    typedef CallbackData<DispatcherType> Data;
    DispatcherType dispatcher(method, std::forward<Args>(args)...);
    typename ThreadTraits::AutoLock lock(lock_);
    PP_DCHECK(object_);
    std::unique_ptr<Data> data(new Data(back_pointer_, std::move(dispatcher)));
    return CompletionCallback(&Data::Thunk, data.release(), flags);  // the host owns it now
  }

  // Under lock_, except in the constructor and destructor (no other thread knows the factory
  // yet, or any more).
  void InitBackPointer() WF_REQUIRES(lock_) {
    back_pointer_ = new BackPointer(this);
    back_pointer_->AddRef();
  }
  void ResetBackPointer() WF_REQUIRES(lock_) {
    back_pointer_->DropFactory();
    back_pointer_->Release();
  }

  T* object_;  // the bound object; not owned
  typename ThreadTraits::Lock lock_;
  BackPointer* back_pointer_ WF_GUARDED_BY(lock_);  // one reference held (intrusively counted)
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_COMPLETION_CALLBACK_FACTORY_H_
