/*
 * Control interface of the simulated engine library KORSURTC, for tests and the host.
 *
 * The plugin never includes this header: it reaches the engine only through createRtcEngine,
 * getErrorDescription and the engine's interfaces. Everything here is exported from the same
 * library, by name.
 *
 * Conventions:
 *  - Functions answering int give 0 (or a count) on success and a negative KORSURTC_ERR_* status
 *    on failure; korsurtc_last_error() then holds a readable text for the calling thread.
 *  - An `engine` argument is an engine id (1, 2, ... in creation order since the last reset that
 *    found no engine alive), or KORSURTC_LATEST_ENGINE (0): the most recently created live engine.
 *  - A `stream` is KORSURTC_STREAM_LOCAL (the engine's camera, uid ignored) or
 *    KORSURTC_STREAM_REMOTE with the remote user's uid.
 *  - Every function may be called from any thread. None of them calls into the plugin on the
 *    calling thread: engine work runs on the engine's own threads.
 */
#ifndef KORSURTC_CONTROL_H_
#define KORSURTC_CONTROL_H_

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(KORSURTC_BUILDING_LIBRARY)
#define KORSURTC_CONTROL_API __declspec(dllexport)
#else
#define KORSURTC_CONTROL_API __declspec(dllimport)
#endif
#else
#define KORSURTC_CONTROL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes: answered by engine operations and by this interface ---------------------- */

enum korsurtc_status {
  KORSURTC_OK = 0,
  KORSURTC_ERR_FAILED = -1,                 /* generic failure */
  KORSURTC_ERR_INVALID_ARGUMENT = -2,       /* null, empty, out of range or malformed argument */
  KORSURTC_ERR_NOT_READY = -3,              /* the engine is not in the state the call needs */
  KORSURTC_ERR_NOT_SUPPORTED = -4,          /* the operation or value is not supported */
  KORSURTC_ERR_REFUSED = -5,                /* the request was refused */
  KORSURTC_ERR_BUFFER_TOO_SMALL = -6,       /* an output buffer is too small */
  KORSURTC_ERR_NOT_INITIALIZED = -7,        /* initialize has not succeeded on this engine */
  KORSURTC_ERR_ALREADY_INITIALIZED = -8,    /* initialize was already called successfully */
  KORSURTC_ERR_NO_SUCH_DEVICE = -9,         /* the device identifier is not listed */
  KORSURTC_ERR_TIMED_OUT = -10,             /* a wait ended before its condition held */
  KORSURTC_ERR_INTERFACE_UNAVAILABLE = -12, /* acquireInterface: id unknown or withheld */
  KORSURTC_ERR_JOIN_REFUSED = -17,          /* already in a channel, or the user id is taken */
  KORSURTC_ERR_INVALID_APP_ID = -101,       /* appId null, empty or longer than 32 characters */
  KORSURTC_ERR_INVALID_CHANNEL_NAME = -102, /* channel null, empty or longer than 64 bytes */
  KORSURTC_ERR_INVALID_VIDEO_PROFILE = -110,
  KORSURTC_ERR_INVALID_RENDER_MODE = -111,
  KORSURTC_ERR_INVALID_ENCRYPTION_MODE = -120,
  KORSURTC_ERR_FRAME_COPY_FAILED = -200, /* IVideoFrame::copyFrame failed */
  KORSURTC_ERR_NO_RENDERER = -201,       /* no renderer is bound for the stream */
  KORSURTC_ERR_CLIP_UNREADABLE = -300,   /* the Y4M file cannot be opened or read */
  KORSURTC_ERR_CLIP_CORRUPT = -301,      /* bad Y4M header or frame marker */
  KORSURTC_ERR_CLIP_UNSUPPORTED = -302,  /* not 4:2:0, or too large */
  KORSURTC_ERR_CLIP_TRUNCATED = -303,    /* the file ends inside a frame, or has no frame */
  KORSURTC_ERR_NO_SUCH_ENGINE = -400,
  KORSURTC_ERR_NO_SUCH_USER = -401,
  KORSURTC_ERR_UNKNOWN_EVENT = -402,
  KORSURTC_ERR_UNKNOWN_OPERATION = -403
};

#define KORSURTC_LATEST_ENGINE 0
#define KORSURTC_STREAM_LOCAL 0
#define KORSURTC_STREAM_REMOTE 1

/* `times` of the fault knobs */
#define KORSURTC_PERSISTENT (-1) /* until cleared or reset */
#define KORSURTC_CLEAR 0

/* Device kinds */
#define KORSURTC_DEVICE_RECORDING 0 /* audio input */
#define KORSURTC_DEVICE_PLAYBACK 1  /* audio output */
#define KORSURTC_DEVICE_VIDEO 2     /* video input */

/* ---- General ------------------------------------------------------------------------------- */

/* Back to the initial state: removes every simulated user (they leave their channels), clears
 * every knob, the call log and the size records, restores the default device lists, current
 * devices, volumes and camera. Live objects (engines, frames, renderers) are not touched and stay
 * counted; the engine id and uid counters restart only when no engine is alive. */
KORSURTC_CONTROL_API void korsurtc_reset(void);

/* Readable text of the latest failure of a control function on the calling thread ("" if none).
 * Valid until the next control call on this thread. */
KORSURTC_CONTROL_API const char* korsurtc_last_error(void);

/* Non-zero when the calling thread is one of the library's own threads. */
KORSURTC_CONTROL_API int korsurtc_is_engine_thread(void);

/* ---- Engines ------------------------------------------------------------------------------- */

KORSURTC_CONTROL_API int korsurtc_engine_count(void); /* live engines */
KORSURTC_CONTROL_API int korsurtc_engine_id(
    int index); /* id of the index-th live engine, oldest first */
KORSURTC_CONTROL_API int korsurtc_engine_id_of(const void* engine); /* id of an IRtcEngine* */

typedef struct korsurtc_engine_info {
  int id;
  int initialized;
  char appId[33];
  int joined;
  char channel[65];
  unsigned uid; /* the uid joined with (assigned when 0 was asked); 0 when not joined */
  int videoEnabled;
  int previewing;
  int profile;             /* the video profile in force */
  int width, height, fps;  /* of that profile */
  char encryptionMode[16]; /* "" when none set */
  int factoryRegistered;   /* a render factory is registered */
  int localBound;          /* a local renderer is held */
  int remoteBound;         /* remote renderers held */
  int remoteUsers;         /* remote users this engine sees in its channel */
} korsurtc_engine_info;
KORSURTC_CONTROL_API int korsurtc_engine_info_get(int engine, korsurtc_engine_info* out);

/* Waits until the engine's event thread has nothing queued and runs nothing. */
KORSURTC_CONTROL_API int korsurtc_wait_idle(int engine, int timeoutMs);

/* ---- Fault knobs --------------------------------------------------------------------------- */

/* The next `times` calls (KORSURTC_PERSISTENT: every call until cleared; KORSURTC_CLEAR: clear) of
 * the named operation, on any engine or object, answer `status` without acting; they are logged.
 * Names are the bare operation names of the engine's interfaces: "initialize", "joinChannel",
 * "acquireInterface" (out pointer set to null), "registerVideoRenderFactory", "setRecordingDevice",
 * "getDevice", "getCount" (answers `status` as the count), "copyFrame" (out set to null), ...
 * Unknown names answer KORSURTC_ERR_UNKNOWN_OPERATION. */
KORSURTC_CONTROL_API int korsurtc_set_status(const char* operation, int status, int times);

/* While withheld, acquireInterface(interfaceId) answers KORSURTC_ERR_INTERFACE_UNAVAILABLE and a
 * null object. interfaceId: 1 audio device control, 2 video device control, 4 media engine. */
KORSURTC_CONTROL_API int korsurtc_withhold_interface(int interfaceId, int withheld);

/* getDevice(index) of lists of `kind` answers `status` (non-zero) and fills nothing; 0 clears. */
KORSURTC_CONTROL_API int korsurtc_fail_get_device(int kind, int index, int status);

#define KORSURTC_LIST_NORMAL 0
#define KORSURTC_LIST_NULL 1           /* the enumerate call answers a null list */
#define KORSURTC_LIST_COUNT_ZERO 2     /* getCount answers 0 */
#define KORSURTC_LIST_COUNT_NEGATIVE 3 /* getCount answers -1 */
KORSURTC_CONTROL_API int korsurtc_set_list_behaviour(int kind, int behaviour);

/* ---- Events -------------------------------------------------------------------------------- */

/* Calls the named event (one of the 37 of IRtcEngineEventHandler, e.g. "onUserJoined") of the
 * engine's event handler on the engine's event thread, after everything already queued there.
 * Arguments are taken in the event's order: each integer, user id, boolean (non-zero = true),
 * int or size_t argument takes the next value of `ints`; each string argument the next entry of
 * `strings` (a null entry passes null). Missing values are 0 and "". Pointer arguments:
 *  - onLeaveChannel, onRtcStats: an RtcStats filled from the next 4 ints (duration, txBytes,
 *    rxBytes, users); onLocalVideoStats: the next 2; onRemoteVideoStats: the next 6.
 *  - onAudioVolumeIndication(speakers, speakerNumber, totalVolume): ints[0] is speakerNumber,
 *    ints[1] totalVolume, then (uid, volume) pairs; speakers is null when no pair is given,
 *    otherwise an array of max(speakerNumber, pairs) elements (missing ones zero), never
 *    shorter than speakerNumber. Both are at most KORSURTC_MAX_SPEAKERS.
 *  - onStreamMessage(uid, streamId, data, length): data from strings[0]; length is ints[2] when
 *    given (at most strlen(data); 0 for null data), otherwise strlen(data).
 * Every value must fit the argument it becomes (an int: -2^31 to 2^31-1; a user id, count or
 * unsigned: 0 to 2^32-1; any other word: either): the engine never passes a value other than the
 * one given, nor a count longer than its array.
 * Answers 0 when queued; KORSURTC_ERR_UNKNOWN_EVENT, KORSURTC_ERR_INVALID_ARGUMENT (a value
 * that cannot be passed, with the reason in korsurtc_last_error()), KORSURTC_ERR_NO_SUCH_ENGINE,
 * KORSURTC_ERR_NOT_INITIALIZED (no event handler yet). */
#define KORSURTC_MAX_SPEAKERS 1024
KORSURTC_CONTROL_API int korsurtc_inject_event(int engine, const char* event, const int64_t* ints,
                                               int intCount, const char* const* strings,
                                               int stringCount);

/* ---- Frames -------------------------------------------------------------------------------- */

#define KORSURTC_FILL_PATTERN 0 /* the synthetic camera picture of patternId at frameNumber */
#define KORSURTC_FILL_SOLID 1   /* every sample of each plane set to yuv[plane] */
#define KORSURTC_FILL_PLANES 2  /* copied from planes[], rows read with stride[] */

/* Bytes of row padding (beyond a plane's width) are always filled with KORSURTC_PAD_BYTE, so a
 * renderer that reads them shows it. */
#define KORSURTC_PAD_BYTE 0xFF

typedef struct korsurtc_frame_desc {
  int width, height;              /* > 0, at most 8192 */
  int stride[3];                  /* bytes per row of Y, U, V; 0 = packed (the plane's width) */
  int rotation;                   /* degrees, passed to deliverFrame as is */
  int mirrored;                   /* non-zero: deliverFrame's mirrored is true */
  int fill;                       /* KORSURTC_FILL_* */
  int patternId;                  /* KORSURTC_FILL_PATTERN: 1..8 (others wrap) */
  unsigned frameNumber;           /* KORSURTC_FILL_PATTERN: drawn counter and block position */
  unsigned char yuv[3];           /* KORSURTC_FILL_SOLID */
  const unsigned char* planes[3]; /* KORSURTC_FILL_PLANES */
} korsurtc_frame_desc;

/* Builds the frame and delivers it now, on the engine's event thread (after what is queued there),
 * to the renderer bound for the stream, whether or not the preview runs; waits for that call (at
 * most 5 s; inline when called on the event thread). Answers the renderer's deliverFrame result,
 * KORSURTC_ERR_NO_RENDERER when none is bound, KORSURTC_ERR_INVALID_ARGUMENT for a bad desc,
 * KORSURTC_ERR_NO_SUCH_ENGINE when the engine ends first, KORSURTC_ERR_TIMED_OUT. */
KORSURTC_CONTROL_API int korsurtc_deliver_frame(int engine, int stream, unsigned uid,
                                                const korsurtc_frame_desc* desc);

/* The synthetic picture of pattern `patternId` (1..8; others wrap), for width x height at least
 * 16 x 16 (luma rows and columns, y down):
 *  - rows [0, H/4): seven 75% colour bars, left to right white, yellow, cyan, green, magenta,
 *    red, blue, each W/7 wide (the last takes the remainder);
 *  - rows [H/4, H): the pattern's dominant colour (korsurtc_pattern_rgb), except
 *  - a white (Y 235) square block of side s = H/6 rounded down to even, its top row
 *    H/2 - s/2 and its left column (4 * frameNumber) mod (W - s), each rounded down to even;
 *  - rows [H - H/8, H): 16 cells each W/16 wide holding the low 16 bits of frameNumber, most
 *    significant first, white (Y 235) for 1 and black (Y 16) for 0.
 * Colours are BT.601 limited range (video range) YCbCr. */
KORSURTC_CONTROL_API int korsurtc_pattern_rgb(int patternId, unsigned char rgb[3]);
KORSURTC_CONTROL_API int korsurtc_pattern_yuv(int patternId, unsigned char yuv[3]);

/* Draws the picture above into caller planes of the given strides (padding bytes untouched). */
KORSURTC_CONTROL_API int korsurtc_draw_pattern(int patternId, unsigned frameNumber, int width,
                                               int height, unsigned char* planes[3],
                                               const int stride[3]);

/* ---- Video sources: the engines' cameras and the simulated users' video --------------------- */

typedef struct korsurtc_source_desc {
  int width, height;   /* 0: the video profile's size (camera) or 320 x 240 (user) */
  int pad[3];          /* extra bytes at the end of each row of Y, U, V */
  int rotation;        /* degrees delivered with each frame */
  int mirrored;        /* non-zero: frames are delivered as mirrored */
  int patternId;       /* 0: the default: camera of engine n ((n - 1) mod 4) + 1; users 5, 6,
                        * 7, 8, 5, ... in order of addition */
  const char* y4mPath; /* non-null and non-empty: play this YUV4MPEG2 4:2:0 clip in a loop */
  int frameIntervalUs; /* 0: the profile's rate (camera), the clip's rate, or 30 fps */
  int clipId;          /* non-zero: play this shared clip (korsurtc_clip_from_bytes) in a loop;
                        * y4mPath then null and pad all 0 */
} korsurtc_source_desc;

/* Decodes a YUV4MPEG2 4:2:0 clip from `size` bytes, once, for any number of sources to play by
 * its id (korsurtc_source_desc.clipId); `name` is what error texts call it. Answers 0 with the id
 * (> 0) in *clipOut, or KORSURTC_ERR_CLIP_* / KORSURTC_ERR_INVALID_ARGUMENT. Any thread. */
KORSURTC_CONTROL_API int korsurtc_clip_from_bytes(const void* bytes, size_t size, const char* name,
                                                  int* clipOut);
/* How many sources (cameras, users) play the clip now. */
KORSURTC_CONTROL_API int korsurtc_clip_users(int clip);
/* Forgets the id; the sources that play the clip keep their share until they change. */
KORSURTC_CONTROL_API int korsurtc_release_clip(int clip);

/* The camera of a live engine; null desc = the defaults. A clip is read and checked whole here:
 * a truncated or corrupt file answers KORSURTC_ERR_CLIP_* with a text in korsurtc_last_error()
 * and leaves the camera as it was. */
KORSURTC_CONTROL_API int korsurtc_set_camera(int engine, const korsurtc_source_desc* desc);
/* The camera every engine created afterwards starts with (checked the same way). */
KORSURTC_CONTROL_API int korsurtc_set_default_camera(const korsurtc_source_desc* desc);

/* ---- Channels and simulated users ---------------------------------------------------------- */

typedef struct korsurtc_user_desc {
  unsigned uid;                 /* 0: one is assigned */
  korsurtc_source_desc video;   /* what the user sends */
  int noVideo;                  /* non-zero: the user sends no video */
  int joinAfterMs;              /* <= 0: joins before korsurtc_add_user returns */
  int leaveAfterMs;             /* > 0: leaves this long after joining; else stays until removed */
  const char* encryptionMode;   /* null or "": "aes-128-xts" when a secret is given */
  const char* encryptionSecret; /* null or "": no encryption */
} korsurtc_user_desc;

/* Adds a simulated remote user to `channel`. Engines in that channel with the same encryption see
 * it join (onUserJoined), then its video (onFirstRemoteVideoDecoded, then frames through the
 * remote renderer once one is bound for its uid), and leave (onUserOffline). *uidOut (may be
 * null) receives the uid. Errors: KORSURTC_ERR_INVALID_ARGUMENT (bad channel or desc, uid in use),
 * KORSURTC_ERR_CLIP_* (bad clip). */
KORSURTC_CONTROL_API int korsurtc_add_user(const char* channel, const korsurtc_user_desc* desc,
                                           unsigned* uidOut);
/* The user leaves its channel (if it is in it) and stops before this returns. */
KORSURTC_CONTROL_API int korsurtc_remove_user(unsigned uid);
/* Non-zero while the user is in its channel (between its join and its leave). */
KORSURTC_CONTROL_API int korsurtc_user_in_channel(unsigned uid);
/* What the user sends from its next frame on: `video` as for korsurtc_add_user (null: the same
 * source; a patternId of 0 keeps the user's pattern), and whether it sends at all (noVideo
 * non-zero: it stops; engines in its channel see onUserEnableVideo for a change). Errors:
 * KORSURTC_ERR_NO_SUCH_USER, KORSURTC_ERR_INVALID_ARGUMENT, KORSURTC_ERR_CLIP_*. */
KORSURTC_CONTROL_API int korsurtc_set_user_video(unsigned uid, const korsurtc_source_desc* video,
                                                 int noVideo);

/* ---- Devices (one simulated machine for the whole process) --------------------------------- */

/* Replaces the list of `kind` (names and ids up to 511 bytes, ids unique and non-empty).
 * count 0 = an empty list; names == null = the default list. The current device stays when its id
 * is still listed, otherwise it becomes the first one ("" for an empty list). */
KORSURTC_CONTROL_API int korsurtc_set_devices(int kind, const char* const* names,
                                              const char* const* ids, int count);
/* Device state codes the engine reports in onAudioDeviceStateChanged and
 * onVideoDeviceStateChanged; their deviceType is the list's kind (KORSURTC_DEVICE_*). */
#define KORSURTC_DEVICE_STATE_ACTIVE 1      /* plugged in and usable */
#define KORSURTC_DEVICE_STATE_DISABLED 2    /* present but turned off */
#define KORSURTC_DEVICE_STATE_NOT_PRESENT 4 /* gone from the machine */
#define KORSURTC_DEVICE_STATE_UNPLUGGED 8   /* unplugged */
/* A device is plugged in (plugged non-zero: appended to the list of `kind` with `name`; an id
 * already listed answers KORSURTC_ERR_INVALID_ARGUMENT) or unplugged (removed from the list;
 * KORSURTC_ERR_NO_SUCH_DEVICE when not listed; name not used). Then every live engine with an
 * event handler gets onAudioDeviceStateChanged (recording, playback) or
 * onVideoDeviceStateChanged (video) with the id, the kind and KORSURTC_DEVICE_STATE_ACTIVE or
 * KORSURTC_DEVICE_STATE_UNPLUGGED. The current device follows korsurtc_set_devices' rule. */
KORSURTC_CONTROL_API int korsurtc_plug_device(int kind, const char* id, const char* name,
                                              int plugged);
/* Copies the current device's id of `kind` (NUL-terminated, truncated to size); answers its length.
 */
KORSURTC_CONTROL_API int korsurtc_current_device(int kind, char* buf, int size);
/* Makes a listed device current, as a select call of the plugin would (not logged). */
KORSURTC_CONTROL_API int korsurtc_set_current_device(int kind, const char* id);
/* Recording (KORSURTC_DEVICE_RECORDING) or playback volume, 0..255. */
KORSURTC_CONTROL_API int korsurtc_volume(int kind);
KORSURTC_CONTROL_API int korsurtc_set_volume(int kind, int volume);

/* ---- The call log: every call the plugin made on the library's objects, in order ------------ */

/* One line per call, e.g. `joinChannel("", "demo", null, 0)`; calls on other objects are prefixed
 * with the object: `audio.`, `video.`, `media.`, `list.`, `sizeObserver.`. Strings are quoted with
 * C escapes, null pointers are `null`, other pointers `ptr`, views `LOCAL_VIEW`, `REMOTE_VIEW`,
 * `null` or hex. IVideoFrame calls are not logged (see the counts). */
KORSURTC_CONTROL_API int korsurtc_log_count(void);
/* Copies line `index` (NUL-terminated, truncated to size); answers its full length, or negative. */
KORSURTC_CONTROL_API int korsurtc_log_line(int index, char* buf, int size);
/* The id of the engine whose object took call `index`. */
KORSURTC_CONTROL_API int korsurtc_log_engine(int index);
/* The status call `index` answered in *status; answers 1 when it has one, 0 for a call that
 * answers none (or has not returned yet), negative for a bad index. */
KORSURTC_CONTROL_API int korsurtc_log_status(int index, int* status);
/* First index >= from whose line starts with `prefix`, or -1. */
KORSURTC_CONTROL_API int korsurtc_log_find(const char* prefix, int from);
/* All lines, each ending in '\n' (NUL-terminated, truncated to size); answers the full length. */
KORSURTC_CONTROL_API int korsurtc_log_text(char* buf, int size);
KORSURTC_CONTROL_API void korsurtc_log_clear(void);
/* Waits until at least `count` lines start with `prefix`. */
KORSURTC_CONTROL_API int korsurtc_wait_calls(const char* prefix, int count, int timeoutMs);

/* ---- Counts -------------------------------------------------------------------------------- */

typedef struct korsurtc_counts {
  int engines;       /* live engines */
  int frames;        /* live IVideoFrame objects: frames lent to renderers and copies */
  int copies;        /* live copies made by copyFrame */
  int renderers;     /* renderers the engines hold (created and not yet given back) */
  int audioControls; /* live IAudioDeviceControl objects */
  int videoControls; /* live IVideoDeviceControl objects */
  int deviceLists;   /* live IDeviceList objects */
  int mediaEngines;  /* live IMediaEngine objects */
  int users;         /* simulated users */
  int threads;       /* running library threads */
} korsurtc_counts;
KORSURTC_CONTROL_API void korsurtc_get_counts(korsurtc_counts* out);

typedef struct korsurtc_stream_stats {
  int64_t delivered;    /* deliverFrame calls made on the stream's renderers */
  int64_t refused;      /* of those, the ones that answered negative */
  int64_t dropped;      /* frames not delivered: no renderer bound, or the queue was full */
  int renderersCreated; /* renderers obtained from the factory for the stream */
  int lastWidth, lastHeight, lastRotation, lastMirrored; /* of the latest delivered frame */
} korsurtc_stream_stats;
/* Totals since the engine was created; for KORSURTC_STREAM_REMOTE, uid 0 sums every remote uid.
 * A released engine's totals stay readable by its id until a reset finds no engine alive. */
KORSURTC_CONTROL_API int korsurtc_stream_stats_get(int engine, int stream, unsigned uid,
                                                   korsurtc_stream_stats* out);
/* Waits until `delivered` of the stream reaches count. */
KORSURTC_CONTROL_API int korsurtc_wait_frames(int engine, int stream, unsigned uid, int64_t count,
                                              int timeoutMs);
/* Waits until the number of renderers held by all engines equals count. */
KORSURTC_CONTROL_API int korsurtc_wait_renderers(int count, int timeoutMs);

/* ---- Size observers ------------------------------------------------------------------------ */

typedef struct korsurtc_size_change {
  int engine;
  int stream;
  unsigned uid; /* the remote uid the renderer was bound for; 0 for local */
  int width, height;
} korsurtc_size_change;
/* Every sizeChanged call on the observers the engines handed out, in order. */
KORSURTC_CONTROL_API int korsurtc_size_change_count(void);
KORSURTC_CONTROL_API int korsurtc_size_change_get(int index, korsurtc_size_change* out);

#ifdef __cplusplus
}
#endif

#endif /* KORSURTC_CONTROL_H_ */
