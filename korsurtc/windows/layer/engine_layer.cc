// KORSURTC.dll on Windows: the engine's interfaces as an engine built by the Microsoft toolchain
// has them. Built by clang in the Microsoft C++ ABI (--target=i686-pc-windows-msvc), freestanding:
// no C or C++ runtime, no exceptions, no static initialization (the DLL has no entry point).
// Every object the module gets from the engine is one of the classes below, and every call the
// engine makes into the module's objects is made here, so both directions of the boundary are
// laid out and called by a Microsoft-ABI compiler. The work itself is the core's
// (korsurtc_core.dll, built by mingw-w64), reached through the plain C calls of bridge.h.
#include "bridge.h"
#include "engine/rtc_engine.h"
#include "korsurtc/event_table.h"

namespace {

using korsu::media::IExternalVideoRender;
using korsu::media::IExternalVideoRenderFactory;
using korsu::media::IMediaEngine;
using korsu::media::IVideoFrame;
using korsu::media::IVideoSizeObserver;
using korsu::media::VideoRenderContext;
using korsu::rtc::IAudioDeviceControl;
using korsu::rtc::IDeviceList;
using korsu::rtc::IRtcEngine;
using korsu::rtc::IRtcEngineEventHandler;
using korsu::rtc::IVideoDeviceControl;
using korsu::rtc::MAX_DEVICE_ID_LENGTH;
using korsu::rtc::uid_t;

constexpr int kFailed = -1;  // KORSURTC_ERR_FAILED: no memory for the layer's object

// Declared ahead of its definition at the end of the file, because core() needs the table's
// address while the table needs functions that themselves use core().
extern const korsurtc_layer_calls kLayerCalls;
// Null until the first core() call has connected. Other code goes through core() and does not read
// this directly, since the first call into the layer can come from more than one entry point.
const korsurtc_core_calls* coreCalls = nullptr;

// Connects on first use, as there is no entry point or static initializer to do it earlier. The
// acquire load pairs with the release store, so a thread that sees the pointer also sees the table
// behind it. Two threads may both find null and both connect; that does no harm, because they
// store the same pointer.
const korsurtc_core_calls* core() {
  const korsurtc_core_calls* calls = __atomic_load_n(&coreCalls, __ATOMIC_ACQUIRE);
  if (calls == nullptr) {
    calls = korsurtc_core_connect(&kLayerCalls);  // the same answer on every call
    __atomic_store_n(&coreCalls, calls, __ATOMIC_RELEASE);
  }
  return calls;
}

// The layer's objects live in the core's heap; a failed allocation gives a null object.
struct CoreHeap {
  // The noexcept matters: it makes a new expression test the result and skip the constructor on
  // null. Without it the compiler may assume a non-null block, and the null checks after each new
  // in this file would mean nothing.
  static void* operator new(size_t bytes) noexcept { return core()->alloc(bytes); }
  // Reached by "delete this" in the release() methods, so a block returns to the heap it came
  // from. The derived classes are final, so deleting through their own type needs no virtual
  // destructor.
  static void operator delete(void* block) { core()->free(block); }
};

class Frame final : public IVideoFrame, public CoreHeap {
 public:
  // A lent frame lives for one deliverFrame call; an owned one (a copy) until its release().
  Frame(void* handle, bool owned) : handle_(handle), owned_(owned) {}

  // The core's frame is released in both cases, but the wrapper is deleted only when owned. A lent
  // wrapper is a local variable of deliverFrame, and deleting it would hand a stack address to the
  // core's heap.
  void release() override {
    core()->frame_release(handle_);
    if (owned_) delete this;
  }
  unsigned char* buffer(int plane) override { return core()->frame_buffer(handle_, plane); }
  // Asks the core for a copy and wraps it in an owned Frame, which the caller must release(). A
  // null out still reaches the core as null, so the status for that case is the core's and nothing
  // is written here.
  int copyFrame(IVideoFrame** out) override {
    void* copy = nullptr;
    const int status = core()->frame_copy(handle_, out != nullptr ? &copy : nullptr);
    if (out == nullptr) return status;
    *out = nullptr;
    // No copy was made: the caller gets the core's status and a null *out.
    if (copy == nullptr) return status;
    *out = new Frame(copy, true);
    if (*out != nullptr) return status;
    // The copy exists but there was no memory for its wrapper. Nobody else holds the handle, so it
    // is given back here, and the core's status is replaced by -1 with *out left null.
    core()->frame_release(copy);
    return kFailed;
  }
  int allocatedSize(int plane) override { return core()->frame_allocated_size(handle_, plane); }
  int64_t timestampMs() override { return core()->frame_timestamp_ms(handle_); }
  int stride(int plane) override { return core()->frame_stride(handle_, plane); }
  int width() override { return core()->frame_width(handle_); }
  int height() override { return core()->frame_height(handle_); }

 private:
  void* const handle_;
  const bool owned_;
};

// One per renderer request; lives as long as the library, as the core's observer does.
class SizeObserver final : public IVideoSizeObserver, public CoreHeap {
 public:
  explicit SizeObserver(void* handle) : handle_(handle) {}
  // The module calls this on the observer it got from createRender; the size goes on to the core's
  // own observer, which is the handle.
  void sizeChanged(int width, int height) override { core()->size_changed(handle_, width, height); }

 private:
  void* const handle_;
};

class DeviceList final : public IDeviceList, public CoreHeap {
 public:
  // Takes over the handle: from here on, release() is what gives the core's list back.
  explicit DeviceList(void* handle) : handle_(handle) {}
  int getCount() override { return core()->list_count(handle_); }
  // The array bounds in the signature are plain pointers to the compiler, and no size is passed
  // on. The caller must therefore supply two buffers of the full MAX_DEVICE_ID_LENGTH.
  int getDevice(int index, char name[MAX_DEVICE_ID_LENGTH],
                char deviceId[MAX_DEVICE_ID_LENGTH]) override {
    return core()->list_get(handle_, index, name, deviceId);
  }
  int setDevice(const char deviceId[MAX_DEVICE_ID_LENGTH]) override {
    return core()->list_set(handle_, deviceId);
  }
  // The core's list goes first because the handle is a member of the object being deleted. The
  // caller must not use the pointer afterwards; the other wrappers' release() methods follow the
  // same order.
  void release() override {
    core()->list_release(handle_);
    delete this;
  }

 private:
  void* const handle_;
};

// Takes ownership of a core list for both device controls. Null means either that the core gave no
// list or that there was no memory for the wrapper; in the second case the handle is released so
// it does not leak.
IDeviceList* wrapList(void* handle) {
  if (handle == nullptr) return nullptr;
  DeviceList* list = new DeviceList(handle);
  if (list == nullptr) core()->list_release(handle);
  return list;
}

class AudioControl final : public IAudioDeviceControl, public CoreHeap {
 public:
  explicit AudioControl(void* handle) : h_(handle) {}
  // The returned list is an object of its own with its own release(); releasing this control does
  // not release the list's wrapper.
  IDeviceList* enumeratePlaybackDevices() override {
    return wrapList(core()->audio_enumerate_playback(h_));
  }
  IDeviceList* enumerateRecordingDevices() override {
    return wrapList(core()->audio_enumerate_recording(h_));
  }
  int setPlaybackDevice(const char id[MAX_DEVICE_ID_LENGTH]) override {
    return core()->audio_set_playback_device(h_, id);
  }
  int getPlaybackDevice(char id[MAX_DEVICE_ID_LENGTH]) override {
    return core()->audio_get_playback_device(h_, id);
  }
  int setPlaybackDeviceVolume(int volume) override {
    return core()->audio_set_playback_volume(h_, volume);
  }
  int getPlaybackDeviceVolume(int* volume) override {
    return core()->audio_get_playback_volume(h_, volume);
  }
  int setRecordingDevice(const char id[MAX_DEVICE_ID_LENGTH]) override {
    return core()->audio_set_recording_device(h_, id);
  }
  int getRecordingDevice(char id[MAX_DEVICE_ID_LENGTH]) override {
    return core()->audio_get_recording_device(h_, id);
  }
  int setRecordingDeviceVolume(int volume) override {
    return core()->audio_set_recording_volume(h_, volume);
  }
  int getRecordingDeviceVolume(int* volume) override {
    return core()->audio_get_recording_volume(h_, volume);
  }
  int startPlaybackDeviceTest(const char* path) override {
    return core()->audio_start_playback_test(h_, path);
  }
  int stopPlaybackDeviceTest() override { return core()->audio_stop_playback_test(h_); }
  int startRecordingDeviceTest(int interval) override {
    return core()->audio_start_recording_test(h_, interval);
  }
  int stopRecordingDeviceTest() override { return core()->audio_stop_recording_test(h_); }
  // Ends the control acquired through Engine::acquireInterface; each successful acquisition makes
  // a new wrapper, so each needs its own release().
  void release() override {
    core()->audio_release(h_);
    delete this;
  }

 private:
  void* const h_;
};

class VideoControl final : public IVideoDeviceControl, public CoreHeap {
 public:
  explicit VideoControl(void* handle) : h_(handle) {}
  // Goes through wrapList as the audio lists do, so a null result has the same two meanings.
  IDeviceList* enumerateVideoDevices() override { return wrapList(core()->video_enumerate(h_)); }
  int setVideoDevice(const char id[MAX_DEVICE_ID_LENGTH]) override {
    return core()->video_set_device(h_, id);
  }
  int getVideoDevice(char id[MAX_DEVICE_ID_LENGTH]) override {
    return core()->video_get_device(h_, id);
  }
  int startDeviceTest(void* view) override { return core()->video_start_test(h_, view); }
  int stopDeviceTest() override { return core()->video_stop_test(h_); }
  void release() override {
    core()->video_release(h_);
    delete this;
  }

 private:
  void* const h_;
};

class MediaEngine final : public IMediaEngine, public CoreHeap {
 public:
  explicit MediaEngine(void* handle) : h_(handle) {}
  void release() override {
    core()->media_release(h_);
    delete this;
  }
  int setExternalVideoSource(bool enabled) override {
    return core()->media_set_external_video_source(h_, enabled);
  }
  // The module's frame is read here, in this ABI; the core copies the planes within the call.
  int pushVideoFrame(IVideoFrame* frame) override {
    // A null frame is passed on as null, so the core decides the status and no method is called on
    // it.
    if (frame == nullptr) return core()->media_push_video_frame(h_, nullptr);
    korsurtc_plain_frame plain;
    plain.width = frame->width();
    plain.height = frame->height();
    // Three planes, indexes 0 to 2. Each value comes from a virtual call on the module's object,
    // which is why the frame is flattened into a plain struct before crossing to a core built by
    // another compiler.
    for (int p = 0; p < 3; ++p) {
      plain.stride[p] = frame->stride(p);
      plain.buffer[p] = frame->buffer(p);
      plain.allocated[p] = frame->allocatedSize(p);
    }
    plain.timestampMs = frame->timestampMs();
    // The struct is on this stack and its buffers still belong to the module's frame, so neither
    // may be kept past the call. The frame is not released here.
    return core()->media_push_video_frame(h_, &plain);
  }
  int registerVideoRenderFactory(IExternalVideoRenderFactory* factory) override {
    // The factory crosses unwrapped as an untyped pointer. createRender casts its factory argument
    // back to this same interface type, so the type passed here must not change without changing
    // it there.
    return core()->media_register_video_render_factory(h_, factory);
  }

 private:
  void* const h_;
};

// Wraps what acquireInterface gave; without memory for the wrapper the object goes back.
void* wrapInterface(int iid, void* handle) {
  // No object means nothing to wrap or give back; acquireInterface then returns the core's status
  // with a null result.
  if (handle == nullptr) return nullptr;
  void* wrapped = nullptr;
  switch (iid) {
    case korsu::rtc::AUDIO_DEVICE_CONTROL:
      // Converted to the interface before becoming void*, because the caller casts the void*
      // straight back to the interface type. The other cases do the same, and each failure path
      // uses the release call that matches its id.
      wrapped = static_cast<IAudioDeviceControl*>(new AudioControl(handle));
      if (wrapped == nullptr) core()->audio_release(handle);
      break;
    case korsu::rtc::VIDEO_DEVICE_CONTROL:
      wrapped = static_cast<IVideoDeviceControl*>(new VideoControl(handle));
      if (wrapped == nullptr) core()->video_release(handle);
      break;
    case korsu::rtc::MEDIA_ENGINE:
      wrapped = static_cast<IMediaEngine*>(new MediaEngine(handle));
      if (wrapped == nullptr) core()->media_release(handle);
      break;
    default:
      break;  // the core answers no object for any other id
  }
  return wrapped;
}

// Built in two steps: the constructor leaves h_ null, and createRtcEngine attaches the core's
// engine afterwards. The forwarding methods need that handle, so none may be called before
// attachCore.
class Engine final : public IRtcEngine, public CoreHeap {
 public:
  void attachCore(void* handle) { h_ = handle; }

  // The core was given this wrapper's address in createRtcEngine, so the wrapper is deleted only
  // after the core's release call has returned.
  void release(bool sync) override {
    core()->engine_release(h_, sync);
    delete this;
  }
  int initialize(const korsu::rtc::EngineInitContext* context) override {
    // The context is passed by address without conversion, so both compilers must lay the
    // structure out alike. The same holds for the canvases below.
    return core()->engine_initialize(h_, context);
  }
  int getVersion(int* build) override { return core()->engine_get_version(h_, build); }
  int acquireInterface(korsu::rtc::INTERFACE_ID_TYPE iid, void** inter) override {
    void* handle = nullptr;
    // A null inter is passed on as null, leaving the core to choose the status, and no wrapper is
    // made.
    const int status =
        core()->engine_acquire_interface(h_, iid, inter != nullptr ? &handle : nullptr);
    if (inter == nullptr) return status;
    *inter = wrapInterface(iid, handle);
    // If the core answers 0 with an object but the wrapper cannot be allocated, the result is -1
    // and *inter is null. If the core gave no object, its own status is returned unchanged.
    return handle != nullptr && *inter == nullptr ? kFailed : status;
  }
  int joinChannel(const char* key, const char* channelName, const char* info, uid_t uid) override {
    return core()->engine_join_channel(h_, key, channelName, info, uid);
  }
  int leaveChannel() override { return core()->engine_leave_channel(h_); }
  int renewChannelKey(const char* key) override {
    return core()->engine_renew_channel_key(h_, key);
  }
  int enableVideo() override { return core()->engine_enable_video(h_); }
  int disableVideo() override { return core()->engine_disable_video(h_); }
  int startPreview() override { return core()->engine_start_preview(h_); }
  int stopPreview() override { return core()->engine_stop_preview(h_); }
  int setVideoProfile(int profile, bool swap) override {
    return core()->engine_set_video_profile(h_, profile, swap);
  }
  int setupRemoteVideo(const korsu::rtc::RenderCanvas* canvas) override {
    return core()->engine_setup_remote_video(h_, canvas);
  }
  int setupLocalVideo(const korsu::rtc::RenderCanvas* canvas) override {
    return core()->engine_setup_local_video(h_, canvas);
  }
  int setEncryptionMode(const char* mode) override {
    return core()->engine_set_encryption_mode(h_, mode);
  }
  int setEncryptionSecret(const char* secret) override {
    return core()->engine_set_encryption_secret(h_, secret);
  }

 private:
  void* h_ = nullptr;
};

// ---- The core's calls into the module's objects ---------------------------------------------

// An event's argument of type T from its word.
template <typename T>
struct FromWord {
  static T of(uintptr_t w) { return static_cast<T>(w); }
};
template <typename T>
struct FromWord<T*> {
  static T* of(uintptr_t w) { return reinterpret_cast<T*>(w); }
};
template <>
struct FromWord<bool> {
  static bool of(uintptr_t w) { return w != 0; }
};

// 0, 1, ..., N-1 as a pack: the freestanding layer has no <utility>.
template <int... I>
struct Indexes {};
template <int N, int... I>
struct MakeIndexes : MakeIndexes<N - 1, N - 1, I...> {};
template <int... I>
struct MakeIndexes<0, I...> {
  using type = Indexes<I...>;
};

template <typename... A, int... I>
void callWithWords(IRtcEngineEventHandler* h, void (IRtcEngineEventHandler::*event)(A...),
                   const uintptr_t* w, Indexes<I...>) {
  (h->*event)(FromWord<A>::of(w[I])...);
}

template <typename... A>
void callWithWords(IRtcEngineEventHandler* h, void (IRtcEngineEventHandler::*event)(A...),
                   const uintptr_t* w) {
  callWithWords(h, event, w, typename MakeIndexes<sizeof...(A)>::type());
}

// The event of the given number in the event list (event_table.h); an unknown number calls
// nothing.
void fireEvent(void* handler, int number, const uintptr_t* w) {
  IRtcEngineEventHandler* h = static_cast<IRtcEngineEventHandler*>(handler);
  switch (number) {
#define KORSURTC_LAYER_EVENT(number, name, params, args) \
  case number:                                           \
    callWithWords(h, &IRtcEngineEventHandler::name, w);  \
    break;
    KORSURTC_EVENTS(KORSURTC_LAYER_EVENT)
#undef KORSURTC_LAYER_EVENT
    default:
      break;
  }
}

// The record is the core's, with the core's size observer: the module gets a copy with this
// layer's observer (or none, without memory for one).
void* createRender(void* factory, const void* context) {
  // A copy, so that replacing the observer below leaves the core's record untouched.
  VideoRenderContext given = *static_cast<const VideoRenderContext*>(context);
  // The core's observer becomes the handle of the new wrapper before the field is overwritten. It
  // is used just as an opaque pointer, since its virtual table follows the other compiler's ABI.
  // An observer that was null stays null.
  if (given.sizeObserver != nullptr) given.sizeObserver = new SizeObserver(given.sizeObserver);
  return static_cast<IExternalVideoRenderFactory*>(factory)->createRenderInstance(given);
}

// Restores the type of a renderer the core holds as void*, for the three renderer calls in the
// table.
IExternalVideoRender* render(void* r) { return static_cast<IExternalVideoRender*>(r); }

// Lends the core's frame to the module's renderer through a wrapper on the stack. A renderer that
// needs the picture after returning must take its own with copyFrame. The mirrored flag crosses
// the C boundary as an int and becomes a bool here.
int deliverFrame(void* r, void* frame, int rotation, int mirrored) {
  if (frame == nullptr) return render(r)->deliverFrame(nullptr, rotation, mirrored != 0);
  // Not owned, so a release() by the renderer reaches the core's frame without trying to delete
  // this local.
  Frame lent(frame, false);
  return render(r)->deliverFrame(&lent, rotation, mirrored != 0);
}

// Filled by position, so the order must match the fields of korsurtc_layer_calls. The lambdas
// capture nothing and so convert to plain function pointers. The entries must stay compile-time
// constants, as no static initialization runs in this DLL.
const korsurtc_layer_calls kLayerCalls = {
    fireEvent,
    createRender,
    [](void* r) { render(r)->release(); },
    [](void* r) { return render(r)->attach(); },
    deliverFrame,
};

}  // namespace

extern "C" IRtcEngine* createRtcEngine() {
  // The wrapper is made first because the core's create call takes its address.
  Engine* engine = new Engine();
  if (engine == nullptr) return nullptr;
  void* handle = core()->engine_create(engine);
  if (handle == nullptr) {
    // A plain delete, not release(): there is no core engine to release, and h_ is still null.
    delete engine;
    return nullptr;
  }
  engine->attachCore(handle);
  return engine;
}

// Needs no engine: if this is the first call into the library, core() connects here.
extern "C" const char* getErrorDescription(int status) { return core()->error_description(status); }

// Called through an abstract interface's own table, which nothing here does.
extern "C" int _purecall() { __builtin_trap(); }
