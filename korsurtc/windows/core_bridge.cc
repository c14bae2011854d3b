// The core's side of the bridge (bridge.h): the engine's objects answer the layer's calls, and
// the module's objects the core calls are stood in for by proxies that pass each call to the
// layer, which makes it in the Microsoft C++ ABI. Built by mingw-w64 into korsurtc_core.dll.
#include "bridge.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "korsurtc/event_table.h"
#include "rtc_engine.h"
#include "status.h"
#include "engine/rtc_engine.h"

namespace korsurtc {
namespace {

using korsu::media::IExternalVideoRender;
using korsu::media::IExternalVideoRenderFactory;
using korsu::media::IMediaEngine;
using korsu::media::IVideoFrame;
using korsu::media::IVideoSizeObserver;
using korsu::media::VideoRenderContext;
using korsu::rtc::AudioVolumeInfo;
using korsu::rtc::IAudioDeviceControl;
using korsu::rtc::IDeviceList;
using korsu::rtc::IRtcEngine;
using korsu::rtc::IRtcEngineEventHandler;
using korsu::rtc::IVideoDeviceControl;
using korsu::rtc::LocalVideoStats;
using korsu::rtc::RemoteVideoStats;
using korsu::rtc::RtcStats;
using korsu::rtc::uid_t;

std::atomic<const korsurtc_layer_calls*> layerCalls{nullptr};

// Dereferences without a null check, so the table must already be connected. The proxies that call
// this are created through kCoreCalls, which the layer receives only after the store. The acquire
// pairs with the release in korsurtc_core_connect.
const korsurtc_layer_calls& layer() { return *layerCalls.load(std::memory_order_acquire); }

// Packs an integer, bool or enum argument. A negative value survives the trip: int -1 becomes a
// word with all bits set, and the layer's cast back to int gives -1 again. An argument wider than
// uintptr_t would lose its high bits.
template <typename T>
uintptr_t word(T value) {
  return static_cast<uintptr_t>(value);
}
// Chosen for pointers, which static_cast cannot turn into an integer. Only the address travels, so
// what it points to must stay alive until the layer's event call returns.
template <typename T>
uintptr_t word(T* value) {
  return reinterpret_cast<uintptr_t>(value);
}

// The module's event handler as the core calls it: each event goes to the layer by its number
// in the event list (event_table.h).
class HandlerProxy final : public IRtcEngineEventHandler {
 public:
  explicit HandlerProxy(void* handler) : handler_(handler) {}
  ~HandlerProxy() = default;
  HandlerProxy(const HandlerProxy&) = delete;
  HandlerProxy& operator=(const HandlerProxy&) = delete;

// Each args entry brings its own parentheses, so the event number cannot be slipped in as a first
// argument; fire(number) binds it beforehand. An entry with args (a, b) expands to
// fire(number).with (a, b).
#define KORSURTC_PROXY_EVENT(number, name, params, args) \
  void name params override { fire(number).with args; }
  KORSURTC_EVENTS(KORSURTC_PROXY_EVENT)
#undef KORSURTC_PROXY_EVENT

 private:
  // One event on its way to the layer: with() passes its arguments, one word each.
  struct Firing {
    template <typename... A>
    void with(A... arguments) const {
      // The array has its full length for every event: unused places are zero, an event without
      // arguments still has a valid array, and one with more than the maximum fails to compile.
      // The layer takes as many words as the handler's method has parameters.
      const uintptr_t words[KORSURTC_EVENT_MAX_ARGS] = {word(arguments)...};
      layer().event(handler, number, words);
    }
    void* handler;
    int number;
  };
  Firing fire(int number) const { return Firing{handler_, number}; }

  void* const handler_;  // the module's, not owned
};

// The module's renderer: owned by the core until its release(), which also ends the proxy.
class RenderProxy final : public IExternalVideoRender {
 public:
  explicit RenderProxy(void* render) : render_(render) {}
  ~RenderProxy() = default;
  RenderProxy(const RenderProxy&) = delete;
  RenderProxy& operator=(const RenderProxy&) = delete;

  void release() override {
    // The module's renderer goes first, while render_ can still be read; after the delete no
    // member may be touched.
    layer().render_release(render_);
    delete this;
  }
  int attach() override { return layer().render_attach(render_); }
  // The frame pointer itself is the handle: the layer wraps it for this one call and comes back
  // through the frame_* entries, which cast it to IVideoFrame again. A null frame is passed on as
  // null.
  int deliverFrame(IVideoFrame* frame, int rotation, bool mirrored) override {
    return layer().render_deliver(render_, frame, rotation, mirrored ? 1 : 0);
  }

 private:
  void* const render_;  // the module's
};

class FactoryProxy final : public IExternalVideoRenderFactory {
 public:
  explicit FactoryProxy(void* factory) : factory_(factory) {}
  ~FactoryProxy() = default;
  FactoryProxy(const FactoryProxy&) = delete;
  FactoryProxy& operator=(const FactoryProxy&) = delete;

  // The layer gives the module a copy of the context with its own size observer in place of the
  // core's. A null answer gets no proxy, so the caller sees null and not a proxy around nothing.
  IExternalVideoRender* createRenderInstance(const VideoRenderContext& context) override {
    void* render = layer().create_render(factory_, &context);
    return render != nullptr ? new RenderProxy(render) : nullptr;
  }

 private:
  void* const factory_;  // the module's, not owned
};

// Handler and factory proxies live as long as the library, one per module object address:
// the core may hold them past the engine call that gave them, and they carry nothing but the
// address, so a later object at the same address is served by the same proxy.
template <typename Proxy>
Proxy* proxyFor(void* object) {
  // Each Proxy type has its own mutex and map, so a handler and a factory at the same address do
  // not collide.
  static std::mutex mutex;
  // Allocated and never deleted, so no destructor at exit ends proxies that the core may still
  // hold.
  static std::map<void*, std::unique_ptr<Proxy>>* proxies =
      new std::map<void*, std::unique_ptr<Proxy>>();
  // Null stays null, so the engine can still tell that no handler or factory was given.
  if (object == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  // operator[] adds an empty slot for a new address, which the next line fills; a known address
  // returns its existing proxy.
  std::unique_ptr<Proxy>& proxy = (*proxies)[object];
  if (!proxy) proxy = std::make_unique<Proxy>(object);
  return proxy.get();
}

// A frame the module pushes, seen through the planes the layer read from it. The core copies the
// pixels within the call and neither copies nor ends the frame itself.
class PlainFrame final : public IVideoFrame {
 public:
  explicit PlainFrame(const korsurtc_plain_frame& plain) : plain_(plain) {}
  ~PlainFrame() = default;
  PlainFrame(const PlainFrame&) = delete;
  PlainFrame& operator=(const PlainFrame&) = delete;

  // Nothing to end: pushFrame holds this object on its stack, and the planes belong to the module.
  void release() override {}
  unsigned char* buffer(int plane) override {
    return inRange(plane) ? plain_.buffer[plane] : nullptr;
  }
  int copyFrame(IVideoFrame** out) override {
    // Cleared even though the copy is refused, so the caller is not left with a stale pointer.
    if (out != nullptr) *out = nullptr;
    return KORSURTC_ERR_NOT_SUPPORTED;
  }
  int allocatedSize(int plane) override { return inRange(plane) ? plain_.allocated[plane] : 0; }
  int64_t timestampMs() override { return plain_.timestampMs; }
  int stride(int plane) override { return inRange(plane) ? plain_.stride[plane] : 0; }
  int width() override { return plain_.width; }
  int height() override { return plain_.height; }

 private:
  static bool inRange(int plane) { return plane >= 0 && plane < 3; }
  // A copy of the record but not of the pixels: the plane pointers still lead to the module's
  // memory.
  const korsurtc_plain_frame plain_;
};

// These casts are right only if the handle became void* from a pointer to the same interface type.
// A pointer to an implementing class could have another address under multiple inheritance.
IRtcEngine* engine(void* e) { return static_cast<IRtcEngine*>(e); }
IMediaEngine* media(void* m) { return static_cast<IMediaEngine*>(m); }
IVideoFrame* frame(void* f) { return static_cast<IVideoFrame*>(f); }
IDeviceList* list(void* l) { return static_cast<IDeviceList*>(l); }
IAudioDeviceControl* audio(void* a) { return static_cast<IAudioDeviceControl*>(a); }
IVideoDeviceControl* video(void* v) { return static_cast<IVideoDeviceControl*>(v); }

int initializeEngine(void* e, const void* given) {
  const auto* context = static_cast<const korsu::rtc::EngineInitContext*>(given);
  // A null context still goes to the engine, so the status for it is the engine's own.
  if (context == nullptr) return engine(e)->initialize(nullptr);
  // The handler is replaced in a local copy, which leaves the caller's record unchanged but ends
  // on return, so the engine must not keep the pointer to it.
  korsu::rtc::EngineInitContext proxied = *context;
  proxied.eventHandler = proxyFor<HandlerProxy>(context->eventHandler);
  return engine(e)->initialize(&proxied);
}

int acquireInterface(void* e, int iid, void** out) {
  return engine(e)->acquireInterface(static_cast<korsu::rtc::INTERFACE_ID_TYPE>(iid), out);
}

int pushFrame(void* m, const korsurtc_plain_frame* plain) {
  if (plain == nullptr) return media(m)->pushVideoFrame(nullptr);
  // Lives only until pushVideoFrame returns, so the engine must be finished with the frame by
  // then.
  PlainFrame pushed(*plain);
  return media(m)->pushVideoFrame(&pushed);
}

int copyFrame(void* f, void** out) {
  // A typed local is needed because a void** cannot stand in for an IVideoFrame**. It starts as
  // null, so a copyFrame that fails without writing gives the layer null. A null out is passed on
  // as null.
  IVideoFrame* copy = nullptr;
  const int status = frame(f)->copyFrame(out != nullptr ? &copy : nullptr);
  if (out != nullptr) *out = copy;
  return status;
}

// Entries are matched to korsurtc_core_calls by position alone. Swapping two with the same
// signature, such as enableVideo and disableVideo, would compile and call the wrong operation, so
// add or move entries in both places together. Lambdas without captures convert to the plain
// function pointers the table holds.
const korsurtc_core_calls kCoreCalls = {
    [](size_t bytes) { return std::malloc(bytes); },
    [](void* block) { std::free(block); },

    [](const void* facade) -> void* { return createEngine(facade); },
    [](int status) { return describeStatus(status); },

    [](void* e, int sync) { engine(e)->release(sync != 0); },
    initializeEngine,
    [](void* e, int* build) { return engine(e)->getVersion(build); },
    acquireInterface,
    [](void* e, const char* key, const char* channel, const char* info, unsigned uid) {
      return engine(e)->joinChannel(key, channel, info, uid);
    },
    [](void* e) { return engine(e)->leaveChannel(); },
    [](void* e, const char* key) { return engine(e)->renewChannelKey(key); },
    [](void* e) { return engine(e)->enableVideo(); },
    [](void* e) { return engine(e)->disableVideo(); },
    [](void* e) { return engine(e)->startPreview(); },
    [](void* e) { return engine(e)->stopPreview(); },
    [](void* e, int profile, int swap) { return engine(e)->setVideoProfile(profile, swap != 0); },
    [](void* e, const void* canvas) {
      // The canvas is passed through as it is, without a proxy, so RenderCanvas must have the same
      // layout in both builds.
      return engine(e)->setupRemoteVideo(static_cast<const korsu::rtc::RenderCanvas*>(canvas));
    },
    [](void* e, const void* canvas) {
      return engine(e)->setupLocalVideo(static_cast<const korsu::rtc::RenderCanvas*>(canvas));
    },
    [](void* e, const char* mode) { return engine(e)->setEncryptionMode(mode); },
    [](void* e, const char* secret) { return engine(e)->setEncryptionSecret(secret); },

    [](void* m) { media(m)->release(); },
    [](void* m, int enabled) { return media(m)->setExternalVideoSource(enabled != 0); },
    pushFrame,
    [](void* m, void* factory) {
      // The engine gets the proxy, not the module's factory; a null factory arrives as null.
      return media(m)->registerVideoRenderFactory(proxyFor<FactoryProxy>(factory));
    },

    [](void* f) { frame(f)->release(); },
    [](void* f, int plane) { return frame(f)->buffer(plane); },
    copyFrame,
    [](void* f, int plane) { return frame(f)->allocatedSize(plane); },
    [](void* f) { return frame(f)->timestampMs(); },
    [](void* f, int plane) { return frame(f)->stride(plane); },
    [](void* f) { return frame(f)->width(); },
    [](void* f) { return frame(f)->height(); },

    [](void* o, int width, int height) {
      // The handle is the sizeObserver pointer that the core put in the VideoRenderContext for
      // create_render, returned by the layer's own observer.
      static_cast<IVideoSizeObserver*>(o)->sizeChanged(width, height);
    },

    [](void* l) { return list(l)->getCount(); },
    [](void* l, int index, char* name, char* id) { return list(l)->getDevice(index, name, id); },
    [](void* l, const char* id) { return list(l)->setDevice(id); },
    [](void* l) { list(l)->release(); },

    [](void* a) -> void* { return audio(a)->enumeratePlaybackDevices(); },
    [](void* a) -> void* { return audio(a)->enumerateRecordingDevices(); },
    [](void* a, const char* id) { return audio(a)->setPlaybackDevice(id); },
    [](void* a, char* id) { return audio(a)->getPlaybackDevice(id); },
    [](void* a, int volume) { return audio(a)->setPlaybackDeviceVolume(volume); },
    [](void* a, int* volume) { return audio(a)->getPlaybackDeviceVolume(volume); },
    [](void* a, const char* id) { return audio(a)->setRecordingDevice(id); },
    [](void* a, char* id) { return audio(a)->getRecordingDevice(id); },
    [](void* a, int volume) { return audio(a)->setRecordingDeviceVolume(volume); },
    [](void* a, int* volume) { return audio(a)->getRecordingDeviceVolume(volume); },
    [](void* a, const char* path) { return audio(a)->startPlaybackDeviceTest(path); },
    [](void* a) { return audio(a)->stopPlaybackDeviceTest(); },
    [](void* a, int interval) { return audio(a)->startRecordingDeviceTest(interval); },
    [](void* a) { return audio(a)->stopRecordingDeviceTest(); },
    [](void* a) { audio(a)->release(); },

    [](void* v) -> void* { return video(v)->enumerateVideoDevices(); },
    [](void* v, const char* id) { return video(v)->setVideoDevice(id); },
    [](void* v, char* id) { return video(v)->getVideoDevice(id); },
    [](void* v, void* view) { return video(v)->startDeviceTest(view); },
    [](void* v) { return video(v)->stopDeviceTest(); },
    [](void* v) { video(v)->release(); },
};

}  // namespace
}  // namespace korsurtc

// The layer can connect more than once, when several threads make their first call together. That
// does no harm as long as each passes the same table: the store repeats the same pointer and the
// answer is a constant table.
extern "C" const korsurtc_core_calls* korsurtc_core_connect(const korsurtc_layer_calls* layer) {
  korsurtc::layerCalls.store(layer, std::memory_order_release);
  return &korsurtc::kCoreCalls;
}
