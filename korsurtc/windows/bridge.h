/* The plain C interface between the two halves of the Windows engine library.
 *
 * KORSURTC.dll, the file the module and the tests load, is a thin layer built by clang in the
 * Microsoft C++ ABI (windows/layer/): it implements the engine's interfaces and calls the
 * module's ones the way an engine built by the Microsoft toolchain does. The engine itself (its
 * threads, channel bus, devices and control interface) is korsurtc_core.dll, built by mingw-w64
 * from the same sources as libKORSURTC.so. The two meet only here: cdecl functions, words and
 * plain records, nothing whose layout depends on a C++ ABI.
 *
 * Handles are the core's objects, opaque to the layer; "module" pointers are the module's
 * interface pointers, opaque to the core. Booleans are ints (0 or 1). Any thread, as the
 * interface operations they stand for. */
#ifndef KORSURTC_WINDOWS_BRIDGE_H_
#define KORSURTC_WINDOWS_BRIDGE_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The planes of a frame the module pushes (IMediaEngine::pushVideoFrame), read by the layer. */
typedef struct korsurtc_plain_frame {
  int width;
  int height;
  int stride[3];
  unsigned char* buffer[3];
  int allocated[3];
  int64_t timestampMs;
} korsurtc_plain_frame;

/* What the core calls in the layer: every call into a module object. */
typedef struct korsurtc_layer_calls {
  /* IRtcEngineEventHandler: the event of that number in the event list (korsurtc/event_table.h)
     with its arguments, one word each. */
  void (*event)(void* handler, int number, const uintptr_t* words);
  /* IExternalVideoRenderFactory::createRenderInstance; context is a VideoRenderContext whose
     sizeObserver is a core handle (or null). Answers the module's renderer or null. */
  void* (*create_render)(void* factory, const void* context);
  void (*render_release)(void* render);
  int (*render_attach)(void* render);
  /* frame: a core frame handle lent for the call, or null. */
  int (*render_deliver)(void* render, void* frame, int rotation, int mirrored);
} korsurtc_layer_calls;

/* What the layer calls in the core: every operation of an engine object. */
typedef struct korsurtc_core_calls {
  void* (*alloc)(size_t bytes); /* memory for the layer's objects; null when none is left */
  void (*free)(void* block);

  /* createRtcEngine: facade is the layer's engine object, which the control interface knows
     the engine by (korsurtc_engine_id_of). */
  void* (*engine_create)(const void* facade);
  const char* (*error_description)(int status);

  /* IRtcEngine. context is an EngineInitContext (or null) with the module's event handler. */
  void (*engine_release)(void* e, int sync);
  int (*engine_initialize)(void* e, const void* context);
  int (*engine_get_version)(void* e, int* build);
  int (*engine_acquire_interface)(void* e, int iid, void** out);
  int (*engine_join_channel)(void* e, const char* key, const char* channel, const char* info,
                             unsigned uid);
  int (*engine_leave_channel)(void* e);
  int (*engine_renew_channel_key)(void* e, const char* key);
  int (*engine_enable_video)(void* e);
  int (*engine_disable_video)(void* e);
  int (*engine_start_preview)(void* e);
  int (*engine_stop_preview)(void* e);
  int (*engine_set_video_profile)(void* e, int profile, int swapWidthAndHeight);
  int (*engine_setup_remote_video)(void* e, const void* canvas); /* RenderCanvas */
  int (*engine_setup_local_video)(void* e, const void* canvas);
  int (*engine_set_encryption_mode)(void* e, const char* mode);
  int (*engine_set_encryption_secret)(void* e, const char* secret);

  /* IMediaEngine. factory is the module's render factory (or null). */
  void (*media_release)(void* m);
  int (*media_set_external_video_source)(void* m, int enabled);
  int (*media_push_video_frame)(void* m, const korsurtc_plain_frame* frame); /* or null */
  int (*media_register_video_render_factory)(void* m, void* factory);

  /* IVideoFrame. */
  void (*frame_release)(void* f);
  unsigned char* (*frame_buffer)(void* f, int plane);
  int (*frame_copy)(void* f, void** out);
  int (*frame_allocated_size)(void* f, int plane);
  int64_t (*frame_timestamp_ms)(void* f);
  int (*frame_stride)(void* f, int plane);
  int (*frame_width)(void* f);
  int (*frame_height)(void* f);

  /* IVideoSizeObserver. */
  void (*size_changed)(void* o, int width, int height);

  /* IDeviceList. Texts are MAX_DEVICE_ID_LENGTH buffers. */
  int (*list_count)(void* l);
  int (*list_get)(void* l, int index, char* name, char* deviceId);
  int (*list_set)(void* l, const char* deviceId);
  void (*list_release)(void* l);

  /* IAudioDeviceControl. */
  void* (*audio_enumerate_playback)(void* a);
  void* (*audio_enumerate_recording)(void* a);
  int (*audio_set_playback_device)(void* a, const char* deviceId);
  int (*audio_get_playback_device)(void* a, char* deviceId);
  int (*audio_set_playback_volume)(void* a, int volume);
  int (*audio_get_playback_volume)(void* a, int* volume);
  int (*audio_set_recording_device)(void* a, const char* deviceId);
  int (*audio_get_recording_device)(void* a, char* deviceId);
  int (*audio_set_recording_volume)(void* a, int volume);
  int (*audio_get_recording_volume)(void* a, int* volume);
  int (*audio_start_playback_test)(void* a, const char* path);
  int (*audio_stop_playback_test)(void* a);
  int (*audio_start_recording_test)(void* a, int interval);
  int (*audio_stop_recording_test)(void* a);
  void (*audio_release)(void* a);

  /* IVideoDeviceControl. */
  void* (*video_enumerate)(void* v);
  int (*video_set_device)(void* v, const char* deviceId);
  int (*video_get_device)(void* v, char* deviceId);
  int (*video_start_test)(void* v, void* view);
  int (*video_stop_test)(void* v);
  void (*video_release)(void* v);
} korsurtc_core_calls;

/* The one export of korsurtc_core.dll besides the control interface: the layer gives its calls
   (the same table every time) and gets the core's. */
#if defined(KORSURTC_BUILDING_CORE)
__declspec(dllexport)
#else
__declspec(dllimport)
#endif
    const korsurtc_core_calls* korsurtc_core_connect(const korsurtc_layer_calls* layer);

#ifdef __cplusplus
}
#endif

#endif /* KORSURTC_WINDOWS_BRIDGE_H_ */
