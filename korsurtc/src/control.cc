// The control interface (korsurtc/control.h): thin C functions over the library's parts.
#include <korsurtc/control.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "call_log.h"
#include "changes.h"
#include "device_board.h"
#include "engine_registry.h"
#include "event_calls.h"
#include "shared_clips.h"
#include "knobs.h"
#include "library_thread.h"
#include "pattern.h"
#include "sim_users.h"
#include "size_observer.h"
#include "status.h"
#include "stream_stats.h"

namespace {

using namespace korsurtc;

// Kept per thread: a failure's text can only be read on the thread that made the failing call, and
// calls on other threads can't overwrite it.
thread_local std::string tLastError;

// Records the failure text for korsurtc_last_error() and answers the status.
int failWith(int status, const std::string& text) {
  tLastError = text;
  return status;
}

// For codes whose stock description says enough. The two-argument form is for failures that should
// name the bad value.
int failWith(int status) { return failWith(status, describeStatus(status)); }

// Leaves "" for korsurtc_last_error(), so an old failure's text doesn't outlive a later success. A
// few functions, such as korsurtc_log_find and korsurtc_get_counts, touch the text neither way.
void succeed() { tLastError.clear(); }

// Copies text NUL-terminated into buf, cut to size; answers the full length.
int copyOut(const std::string& text, char* buf, int size) {
  // A null buf or a size of 0 writes nothing but still gets the length, so a caller can ask first
  // and then allocate the answer plus one. The check also keeps size - 1 below from wrapping.
  if (buf != nullptr && size > 0) {
    // One byte is kept for the NUL. "hello" with size 4 is stored as "hel" and answers 5; with
    // size 6 it fits whole. The text was cut exactly when the answer is at least size.
    const size_t length = text.size() < static_cast<size_t>(size) - 1 ? text.size() : size - 1;
    std::memcpy(buf, text.data(), length);
    buf[length] = '\0';
  }
  return static_cast<int>(text.size());
}

// The shared pointer keeps the core's memory alive while the caller works with it, even if the
// engine is released on another thread meanwhile. Negative ids never reach the registry.
std::shared_ptr<EngineCore> findEngine(int engine) {
  if (engine < 0) return nullptr;
  return EngineRegistry::get().find(engine);
}

int noEngine(int engine) {
  return failWith(KORSURTC_ERR_NO_SUCH_ENGINE, engine == KORSURTC_LATEST_ENGINE
                                                   ? "no engine is alive"
                                                   : "no engine with id " + std::to_string(engine));
}

bool validStream(int stream) {
  return stream == KORSURTC_STREAM_LOCAL || stream == KORSURTC_STREAM_REMOTE;
}

// The frame a korsurtc_frame_desc describes; null (with the error recorded) when it is bad.
std::shared_ptr<FrameBuffer> buildFrame(const korsurtc_frame_desc& desc) {
  // Done before anything is drawn, because the loops and fills below rely on make() having
  // accepted the size and strides.
  std::shared_ptr<FrameBuffer> frame = FrameBuffer::make(desc.width, desc.height, desc.stride);
  if (!frame) {
    failWith(KORSURTC_ERR_INVALID_ARGUMENT,
             "frame size must be 1..8192 and each stride at least its plane's width");
    return nullptr;
  }
  // Borrowed pointers into the frame's own buffers, good only while `frame` holds them.
  uint8_t* planes[3] = {frame->plane[0].data(), frame->plane[1].data(), frame->plane[2].data()};
  switch (desc.fill) {
    case KORSURTC_FILL_PATTERN:
      drawPattern(desc.patternId, desc.frameNumber, desc.width, desc.height, planes, frame->stride);
      break;
    case KORSURTC_FILL_SOLID:
      fillSolid(Yuv{desc.yuv[0], desc.yuv[1], desc.yuv[2]}, desc.width, desc.height, planes,
                frame->stride);
      break;
    case KORSURTC_FILL_PLANES:
      for (int p = 0; p < 3; ++p) {
        const int rows = frame->planeHeight(p);
        const int columns = frame->planeWidth(p);
        // An empty plane is skipped before the null check, so the caller may pass null for it.
        if (rows == 0 || columns == 0) continue;
        if (desc.planes[p] == nullptr) {
          failWith(KORSURTC_ERR_INVALID_ARGUMENT, "plane " + std::to_string(p) + " is null");
          return nullptr;
        }
        // The caller's rows are read with the frame's strides; the padding stays the pad byte.
        for (int y = 0; y < rows; ++y) {
          // Offsets are computed in size_t so that large frames can't overflow an int. With a
          // plane width of 640 and a stride of 704, row 2 starts at byte 1408 and 640 bytes are
          // copied. The caller's plane must therefore hold at least (rows - 1) * stride + columns
          // bytes.
          std::memcpy(planes[p] + static_cast<size_t>(y) * frame->stride[p],
                      desc.planes[p] + static_cast<size_t>(y) * frame->stride[p],
                      static_cast<size_t>(columns));
        }
      }
      break;
    default:
      failWith(KORSURTC_ERR_INVALID_ARGUMENT, "unknown fill " + std::to_string(desc.fill));
      return nullptr;
  }
  return frame;
}

// Records the error itself, so callers return KORSURTC_ERR_INVALID_ARGUMENT directly and keep the
// text that names the kind.
int checkKind(int kind) {
  if (!DeviceBoard::validKind(kind)) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "unknown device kind " + std::to_string(kind));
  }
  return KORSURTC_OK;
}

}  // namespace

extern "C" {

// ---- General --------------------------------------------------------------------------------

void korsurtc_reset(void) {
  // The simulated users go first: restartUids() below requires that nobody is in any channel.
  SimUsers::get().clear();
  SharedClips::get().clear();
  Knobs::get().reset();
  DeviceBoard::get().reset();
  CallLog::get().clear();
  clearSizeChanges();
  EngineRegistry::get().setDefaultCamera(SourceSpec());
  // Stream totals are keyed by engine id, so they are cleared just when the ids start over;
  // otherwise a new engine would inherit the totals of an earlier one with the same id. While an
  // engine is alive, ids, totals and auto uids all carry on.
  if (EngineRegistry::get().restartIdsIfEmpty()) {
    clearStreamStats();
    ChannelBus::get().restartUids();
  }
  succeed();
  // Comes last, so that waits on other threads evaluate their conditions against the finished
  // reset.
  notifyChange();
}

// The pointer leads into this thread's string. Copy the text before the next korsurtc call on the
// thread, which may replace or clear it.
const char* korsurtc_last_error(void) { return tLastError.c_str(); }

int korsurtc_is_engine_thread(void) { return onLibraryThread() ? 1 : 0; }

// ---- Engines --------------------------------------------------------------------------------

int korsurtc_engine_count(void) { return EngineRegistry::get().count(); }

// Engines can come and go between korsurtc_engine_count() and this call, so an index below that
// count can still fail here.
int korsurtc_engine_id(int index) {
  const int id = EngineRegistry::get().idAt(index);
  if (id < 0)
    return failWith(KORSURTC_ERR_NO_SUCH_ENGINE,
                    "no live engine at index " + std::to_string(index));
  succeed();
  return id;
}

int korsurtc_engine_id_of(const void* engine) {
  const int id = EngineRegistry::get().idOf(engine);
  if (id < 0) return failWith(KORSURTC_ERR_NO_SUCH_ENGINE, "not a live engine");
  succeed();
  return id;
}

int korsurtc_engine_info_get(int engine, korsurtc_engine_info* out) {
  if (out == nullptr) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "out is null");
  std::shared_ptr<EngineCore> core = findEngine(engine);
  if (!core) return noEngine(engine);
  *out = core->info();
  succeed();
  return KORSURTC_OK;
}

// Holds the core for the whole wait, unlike korsurtc_wait_frames, because the wait is a method of
// the core itself.
int korsurtc_wait_idle(int engine, int timeoutMs) {
  std::shared_ptr<EngineCore> core = findEngine(engine);
  if (!core) return noEngine(engine);
  if (!core->waitIdle(timeoutMs)) {
    return failWith(KORSURTC_ERR_TIMED_OUT, "the engine's event thread did not go idle in time");
  }
  succeed();
  return KORSURTC_OK;
}

// ---- Fault knobs ----------------------------------------------------------------------------

int korsurtc_set_status(const char* operation, int status, int times) {
  if (operation == nullptr) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "operation is null");
  const int result = Knobs::get().setStatus(operation, status, times);
  // setStatus() fails in more than one way. Only this code is about the name; any other failure is
  // reported below as a bad `times`.
  if (result == KORSURTC_ERR_UNKNOWN_OPERATION) {
    return failWith(result, std::string("no engine operation named \"") + operation + "\"");
  }
  if (result != KORSURTC_OK) return failWith(result, "times must be -1, 0 or positive");
  succeed();
  return KORSURTC_OK;
}

int korsurtc_withhold_interface(int interfaceId, int withheld) {
  if (interfaceId != 1 && interfaceId != 2 && interfaceId != 4) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT,
                    "interface ids are 1 (audio), 2 (video) and 4 (media engine)");
  }
  Knobs::get().withhold(interfaceId, withheld != 0);
  succeed();
  return KORSURTC_OK;
}

int korsurtc_fail_get_device(int kind, int index, int status) {
  if (checkKind(kind) != KORSURTC_OK) return KORSURTC_ERR_INVALID_ARGUMENT;
  // Only the kind was checked: index and status are handed on as given, whatever the device list
  // holds now.
  Knobs::get().failGetDevice(kind, index, status);
  succeed();
  return KORSURTC_OK;
}

int korsurtc_set_list_behaviour(int kind, int behaviour) {
  if (checkKind(kind) != KORSURTC_OK) return KORSURTC_ERR_INVALID_ARGUMENT;
  // A range check, so the behaviour constants must stay contiguous between these two. One added
  // above KORSURTC_LIST_COUNT_NEGATIVE is refused until this bound moves.
  if (behaviour < KORSURTC_LIST_NORMAL || behaviour > KORSURTC_LIST_COUNT_NEGATIVE) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "unknown list behaviour");
  }
  Knobs::get().setListBehaviour(kind, behaviour);
  succeed();
  return KORSURTC_OK;
}

// ---- Events ---------------------------------------------------------------------------------

int korsurtc_inject_event(int engine, const char* event, const int64_t* ints, int intCount,
                          const char* const* strings, int stringCount) {
  if (event == nullptr) return failWith(KORSURTC_ERR_UNKNOWN_EVENT, "event name is null");
  // A null array is fine as long as its count is 0, which is how events without numbers or without
  // texts are injected.
  if (intCount < 0 || stringCount < 0 || (intCount > 0 && ints == nullptr) ||
      (stringCount > 0 && strings == nullptr)) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "bad argument arrays");
  }
  EventCall call;
  std::string why;
  // The call is built before the engine is looked up, so a misspelt event or wrong arguments are
  // reported as such even when no engine is alive.
  const int made = makeEventCall(event, ints, intCount, strings, stringCount, &call, &why);
  if (made != KORSURTC_OK) return failWith(made, why);
  std::shared_ptr<EngineCore> core = findEngine(engine);
  if (!core) return noEngine(engine);
  // Here a refusal by the engine is an error for the caller, whereas korsurtc_plug_device ignores
  // it for each engine it tells.
  const int status = core->postEvent(std::move(call));
  if (status != KORSURTC_OK) return failWith(status);
  succeed();
  return KORSURTC_OK;
}

// ---- Frames ---------------------------------------------------------------------------------

int korsurtc_deliver_frame(int engine, int stream, unsigned uid, const korsurtc_frame_desc* desc) {
  if (desc == nullptr) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "desc is null");
  if (!validStream(stream)) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "unknown stream");
  std::shared_ptr<EngineCore> core = findEngine(engine);
  if (!core) return noEngine(engine);
  std::shared_ptr<FrameBuffer> pixels = buildFrame(*desc);
  // buildFrame() has already recorded which part of the description was bad; calling failWith()
  // here would replace that text.
  if (!pixels) return KORSURTC_ERR_INVALID_ARGUMENT;
  SourceFrame frame;
  frame.pixels = std::move(pixels);
  frame.rotation = desc->rotation;
  frame.mirrored = desc->mirrored != 0;
  const int result = core->deliverNow(stream, uid, frame);
  // Only these codes count as failures of the delivery itself. Any other value, zero or not, is
  // what the renderer answered: it goes back unchanged with the error text cleared.
  if (result == KORSURTC_ERR_NO_RENDERER || result == KORSURTC_ERR_TIMED_OUT ||
      result == KORSURTC_ERR_NO_SUCH_ENGINE) {
    return failWith(result);
  }
  succeed();
  return result;  // the renderer's own answer
}

int korsurtc_pattern_rgb(int patternId, unsigned char rgb[3]) {
  if (rgb == nullptr) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "rgb is null");
  patternRgb(patternId, rgb);
  succeed();
  return KORSURTC_OK;
}

int korsurtc_pattern_yuv(int patternId, unsigned char yuv[3]) {
  if (yuv == nullptr) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "yuv is null");
  const Yuv colour = patternYuv(patternId);
  yuv[0] = colour.y;
  yuv[1] = colour.u;
  yuv[2] = colour.v;
  succeed();
  return KORSURTC_OK;
}

int korsurtc_draw_pattern(int patternId, unsigned frameNumber, int width, int height,
                          unsigned char* planes[3], const int stride[3]) {
  if (planes == nullptr || stride == nullptr || width < 1 || height < 1) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "bad planes or size");
  }
  // All three planes must be given, unlike KORSURTC_FILL_PLANES, which lets an empty plane be
  // null. The buffers' sizes can't be checked, so the caller must provide stride times rows for
  // each plane.
  for (int p = 0; p < 3; ++p) {
    if (planes[p] == nullptr || stride[p] < FrameBuffer::planeWidth(width, p)) {
      return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "bad plane " + std::to_string(p));
    }
  }
  drawPattern(patternId, frameNumber, width, height, planes, stride);
  succeed();
  return KORSURTC_OK;
}

// ---- Video sources --------------------------------------------------------------------------

int korsurtc_set_camera(int engine, const korsurtc_source_desc* desc) {
  // Looked up first because the default pattern is chosen from the engine's id.
  std::shared_ptr<EngineCore> core = findEngine(engine);
  if (!core) return noEngine(engine);
  std::unique_ptr<VideoSource> camera;
  std::string error;
  const int status = VideoSource::create(SourceSpec::from(desc), defaultCameraPattern(core->id()),
                                         &camera, &error);
  // Returning before setCamera() means a bad description leaves the engine's present camera in
  // place.
  if (status != KORSURTC_OK) return failWith(status, error);
  core->setCamera(std::move(camera));
  succeed();
  return KORSURTC_OK;
}

int korsurtc_set_default_camera(const korsurtc_source_desc* desc) {
  const SourceSpec checked = SourceSpec::from(desc);
  // Built only to find out whether the description works, then dropped on return. The registry
  // keeps the description, not this source, so the pattern number 1 passed below has no effect on
  // later engines.
  std::unique_ptr<VideoSource> probe;
  std::string error;
  const int status = VideoSource::create(checked, 1, &probe, &error);
  if (status != KORSURTC_OK) return failWith(status, error);
  EngineRegistry::get().setDefaultCamera(checked);
  succeed();
  return KORSURTC_OK;
}

int korsurtc_clip_from_bytes(const void* bytes, size_t size, const char* name, int* clipOut) {
  // Null bytes with size 0 pass this check, and the empty input is left to parseY4m() to judge.
  if ((bytes == nullptr && size > 0) || clipOut == nullptr) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "bytes or clipOut is null");
  }
  auto clip = std::make_shared<Clip>();
  std::string error;
  const int pad[3] = {0, 0, 0};
  // The bytes are copied into a string for parsing, so the caller may free its buffer as soon as
  // this returns.
  const int status = parseY4m(std::string(static_cast<const char*>(bytes), size),
                              name ? name : "the clip", pad, clip.get(), &error);
  if (status != KORSURTC_OK) return failWith(status, error);
  *clipOut = SharedClips::get().add(std::move(clip));
  succeed();
  return KORSURTC_OK;
}

int korsurtc_clip_users(int clip) {
  // One value serves as both count and status: zero or more is the number of users, a negative one
  // is the error to pass on.
  const int users = SharedClips::get().users(clip);
  if (users < 0) return failWith(users, "no shared clip " + std::to_string(clip));
  succeed();
  return users;
}

int korsurtc_release_clip(int clip) {
  if (!SharedClips::get().release(clip)) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "no shared clip " + std::to_string(clip));
  }
  succeed();
  return KORSURTC_OK;
}

// ---- Channels and simulated users -----------------------------------------------------------

int korsurtc_add_user(const char* channel, const korsurtc_user_desc* desc, unsigned* uidOut) {
  // The limit is in bytes, not characters: 64 ASCII letters pass, while 22 characters of three
  // UTF-8 bytes each make 66 and are refused.
  if (channel == nullptr || *channel == '\0' || std::strlen(channel) > 64) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "channel must have 1 to 64 bytes");
  }
  if (desc == nullptr) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "desc is null");
  std::unique_ptr<VideoSource> video;
  std::string error;
  // The running default is asked for only when the description names no pattern, so users with an
  // explicit pattern don't disturb it.
  const int pattern =
      desc->video.patternId != 0 ? desc->video.patternId : SimUsers::get().nextDefaultPattern();
  int status = VideoSource::create(SourceSpec::from(&desc->video), pattern, &video, &error);
  if (status != KORSURTC_OK) return failWith(status, error);
  SimUserConfig config;
  config.channel = channel;
  // The uid is drawn here, not left to the bus, so that it is known for uidOut. It is used up even
  // if a later step fails: if the user given 1001 is refused for its encryption mode, the next
  // automatic uid is 1002.
  config.uid = desc->uid != 0 ? desc->uid : ChannelBus::get().freshUid();
  config.sendsVideo = desc->noVideo == 0;
  config.joinAfterMs = desc->joinAfterMs;
  config.leaveAfterMs = desc->leaveAfterMs;
  std::string mode = desc->encryptionMode != nullptr ? desc->encryptionMode : "";
  // An unknown mode is refused even when there is no secret. An empty mode is accepted with or
  // without one.
  if (!mode.empty() && mode != "aes-128-xts" && mode != "aes-256-xts") {
    return failWith(KORSURTC_ERR_INVALID_ENCRYPTION_MODE, "unknown encryption mode " + mode);
  }
  // Without a secret the key is "" whatever the mode, so such a user shares a view with the
  // unencrypted members of the channel.
  config.encryptionKey =
      encryptionKey(mode, desc->encryptionSecret != nullptr ? desc->encryptionSecret : "");
  status = SimUsers::get().add(config, std::move(video), &error);
  if (status != KORSURTC_OK) return failWith(status, error);
  // Written only once the user has been added; on every failure the caller's variable keeps its
  // value.
  if (uidOut != nullptr) *uidOut = config.uid;
  succeed();
  return KORSURTC_OK;
}

int korsurtc_remove_user(unsigned uid) {
  const int status = SimUsers::get().remove(uid);
  if (status != KORSURTC_OK) {
    return failWith(status, "no simulated user with uid " + std::to_string(uid));
  }
  succeed();
  return KORSURTC_OK;
}

int korsurtc_set_user_video(unsigned uid, const korsurtc_source_desc* video, int noVideo) {
  std::unique_ptr<VideoSource> source;
  // With a null `video`, `source` stays null and the call only switches sending on or off through
  // noVideo.
  if (video != nullptr) {
    // The user's own pattern is the fallback, so a new source that names none keeps the user
    // recognisable by the same pattern. A negative answer is the status for an unknown uid.
    const int pattern = SimUsers::get().patternOf(uid);
    if (pattern < 0) return failWith(pattern, "no simulated user with uid " + std::to_string(uid));
    std::string error;
    const int status =
        VideoSource::create(SourceSpec::from(video),
                            video->patternId != 0 ? video->patternId : pattern, &source, &error);
    if (status != KORSURTC_OK) return failWith(status, error);
  }
  const int status = SimUsers::get().setVideo(uid, std::move(source), noVideo == 0);
  // Still needed after the lookup above: that one is skipped for a null `video`, and the user may
  // have been removed in between.
  if (status != KORSURTC_OK) {
    return failWith(status, "no simulated user with uid " + std::to_string(uid));
  }
  succeed();
  return KORSURTC_OK;
}

int korsurtc_user_in_channel(unsigned uid) {
  // Negative means no such user and becomes the error; any other value is the answer itself.
  const int status = SimUsers::get().inChannel(uid);
  if (status < 0) return failWith(status, "no simulated user with uid " + std::to_string(uid));
  succeed();
  return status;
}

// ---- Devices --------------------------------------------------------------------------------

int korsurtc_set_devices(int kind, const char* const* names, const char* const* ids, int count) {
  if (checkKind(kind) != KORSURTC_OK) return KORSURTC_ERR_INVALID_ARGUMENT;
  std::vector<Device> devices;
  // Null names restore the default devices, and ids and count are then ignored. To have no devices
  // at all, pass a non-null names with count 0.
  if (names == nullptr) {
    devices = DeviceBoard::defaults(kind);
  } else {
    if (count < 0 || (count > 0 && ids == nullptr)) {
      return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "bad device arrays");
    }
    for (int i = 0; i < count; ++i) {
      // Each entry is checked while the new list is still local, so a null text halfway through
      // leaves the board's list as it was.
      if (names[i] == nullptr || ids[i] == nullptr) {
        return failWith(KORSURTC_ERR_INVALID_ARGUMENT,
                        "device " + std::to_string(i) + " has a null text");
      }
      devices.push_back(Device{names[i], ids[i]});
    }
  }
  const int status = DeviceBoard::get().setList(kind, std::move(devices));
  if (status != KORSURTC_OK) {
    return failWith(status, "device ids must be unique and non-empty, texts at most 511 bytes");
  }
  succeed();
  return KORSURTC_OK;
}

int korsurtc_plug_device(int kind, const char* id, const char* name, int plugged) {
  if (checkKind(kind) != KORSURTC_OK) return KORSURTC_ERR_INVALID_ARGUMENT;
  if (id == nullptr || *id == '\0') return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "id is empty");
  // A copy: the change is made here and the whole list is set again below, so plugging a device
  // goes through the same checks as korsurtc_set_devices.
  std::vector<Device> devices = DeviceBoard::get().list(kind);
  const auto listed = std::find_if(devices.begin(), devices.end(),
                                   [id](const Device& device) { return device.id == id; });
  if (plugged) {
    if (listed != devices.end()) {
      return failWith(KORSURTC_ERR_INVALID_ARGUMENT, std::string("\"") + id + "\" is listed");
    }
    // A device plugged without a name shows its id as the name. When unplugging, the name is not
    // looked at.
    devices.push_back(Device{name != nullptr ? name : id, id});
  } else {
    if (listed == devices.end()) {
      return failWith(KORSURTC_ERR_NO_SUCH_DEVICE, std::string("\"") + id + "\" is not listed");
    }
    devices.erase(listed);
  }
  const int status = DeviceBoard::get().setList(kind, std::move(devices));
  if (status != KORSURTC_OK) return failWith(status, "texts must be at most 511 bytes");
  // The lists changed first, so a handler that lists the devices sees the new one.
  const int64_t ints[2] = {
      kind, plugged ? KORSURTC_DEVICE_STATE_ACTIVE : KORSURTC_DEVICE_STATE_UNPLUGGED};
  // The event's parameters are (deviceId, deviceType, deviceState). Texts and numbers are passed
  // in separate arrays, so the id stands alone here and `ints` holds the type and then the state.
  const char* const strings[1] = {id};
  const char* event =
      kind == KORSURTC_DEVICE_VIDEO ? "onVideoDeviceStateChanged" : "onAudioDeviceStateChanged";
  EngineRegistry& engines = EngineRegistry::get();
  // Engines may come and go while this runs. The count is read afresh on every pass, and an engine
  // that has gone yields a null core and is skipped.
  for (int index = 0; index < engines.count(); ++index) {
    std::shared_ptr<EngineCore> core = engines.find(engines.idAt(index));
    // Built anew for each engine, since postEvent() is given the call by move and nothing usable
    // can be counted on afterwards.
    EventCall call;
    std::string why;
    if (core && makeEventCall(event, ints, 2, strings, 1, &call, &why) == KORSURTC_OK) {
      core->postEvent(std::move(call));  // an engine without a handler yet hears nothing
    }
  }
  succeed();
  return KORSURTC_OK;
}

int korsurtc_current_device(int kind, char* buf, int size) {
  if (checkKind(kind) != KORSURTC_OK) return KORSURTC_ERR_INVALID_ARGUMENT;
  Device device;
  // Having no current device is not an error: the caller gets an empty text and the length 0.
  if (!DeviceBoard::get().current(kind, &device)) device = Device();
  succeed();
  return copyOut(device.id, buf, size);
}

int korsurtc_set_current_device(int kind, const char* id) {
  if (checkKind(kind) != KORSURTC_OK) return KORSURTC_ERR_INVALID_ARGUMENT;
  if (id == nullptr) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "id is null");
  const int status = DeviceBoard::get().select(kind, id);
  if (status != KORSURTC_OK) return failWith(status, std::string("no listed device with id ") + id);
  succeed();
  return KORSURTC_OK;
}

int korsurtc_volume(int kind) {
  // No checkKind() here: it would accept the video kind, which has no volume. The board's own
  // check covers both cases.
  const int volume = DeviceBoard::get().volume(kind);
  if (volume < 0) return failWith(volume, "volumes are of kinds 0 (recording) and 1 (playback)");
  succeed();
  return volume;
}

int korsurtc_set_volume(int kind, int volume) {
  const int status = DeviceBoard::get().setVolume(kind, volume);
  if (status != KORSURTC_OK) return failWith(status, "kind 0 or 1, volume 0..255");
  succeed();
  return KORSURTC_OK;
}

// ---- The call log ---------------------------------------------------------------------------

int korsurtc_log_count(void) { return CallLog::get().size(); }

// Answers the line's full length, so an answer of size or more means it was cut. The entry is
// copied out of the log first, and a concurrent clear can't spoil the text.
int korsurtc_log_line(int index, char* buf, int size) {
  LoggedCall call;
  if (!CallLog::get().entry(index, &call)) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "no call at index " + std::to_string(index));
  }
  succeed();
  return copyOut(call.line, buf, size);
}

int korsurtc_log_engine(int index) {
  LoggedCall call;
  if (!CallLog::get().entry(index, &call)) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "no call at index " + std::to_string(index));
  }
  succeed();
  return call.engine;
}

int korsurtc_log_status(int index, int* status) {
  LoggedCall call;
  if (!CallLog::get().entry(index, &call)) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "no call at index " + std::to_string(index));
  }
  succeed();
  // Calls are logged at entry and get their status when they answer. 0 therefore means that no
  // status is stored, perhaps because the call is still running, and *status is left alone; 1
  // means that it was stored. Both count as success, unlike a bad index.
  if (!call.hasStatus) return 0;
  if (status != nullptr) *status = call.status;
  return 1;
}

// To walk through all matches, pass the last result plus one. With the lines "a(1)", "b()" and
// "a(2)" and the prefix "a(", from 0 gives 0, from 1 gives 2 and from 3 gives -1. Finding nothing
// is an ordinary answer and records no error text.
int korsurtc_log_find(const char* prefix, int from) {
  if (prefix == nullptr) return -1;
  const std::vector<LoggedCall> calls = CallLog::get().snapshot();
  // A negative `from` starts at the beginning, and one past the end finds nothing.
  for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < calls.size(); ++i) {
    if (calls[i].line.compare(0, std::strlen(prefix), prefix) == 0) return static_cast<int>(i);
  }
  return -1;
}

int korsurtc_log_text(char* buf, int size) {
  std::string text;
  // Works on a snapshot, so the text is consistent in itself. Calls logged between asking for the
  // length and fetching the text can make the second answer longer than the first.
  for (const LoggedCall& call : CallLog::get().snapshot()) {
    text += call.line;
    text += '\n';
  }
  succeed();
  return copyOut(text, buf, size);
}

void korsurtc_log_clear(void) { CallLog::get().clear(); }

int korsurtc_wait_calls(const char* prefix, int count, int timeoutMs) {
  if (prefix == nullptr) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "prefix is null");
  const std::string wanted = prefix;
  // Counts everything since the log was last cleared, including calls made before the wait, so a
  // count of 0 or less succeeds at once. Calls count from their entry: when waiting for 2, the
  // second call ends the wait even though it may not have returned yet.
  if (!waitUntil([&] { return CallLog::get().countWithPrefix(wanted) >= count; }, timeoutMs)) {
    return failWith(KORSURTC_ERR_TIMED_OUT,
                    "fewer than " + std::to_string(count) + " calls " + wanted + "... in time");
  }
  succeed();
  return KORSURTC_OK;
}

// ---- Counts ---------------------------------------------------------------------------------

void korsurtc_get_counts(korsurtc_counts* out) {
  // The counters are read one after another, not under a common lock, so while other threads work
  // the figures may belong to slightly different moments.
  if (out == nullptr) return;
  out->engines = liveCount(Counter::kEngines);
  out->frames = liveCount(Counter::kFrames);
  out->copies = liveCount(Counter::kCopies);
  out->renderers = liveCount(Counter::kRenderers);
  out->audioControls = liveCount(Counter::kAudioControls);
  out->videoControls = liveCount(Counter::kVideoControls);
  out->deviceLists = liveCount(Counter::kDeviceLists);
  out->mediaEngines = liveCount(Counter::kMediaEngines);
  out->users = liveCount(Counter::kUsers);
  out->threads = liveCount(Counter::kThreads);
}

int korsurtc_stream_stats_get(int engine, int stream, unsigned uid, korsurtc_stream_stats* out) {
  if (out == nullptr || !validStream(stream)) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "bad stream or null out");
  }
  std::shared_ptr<EngineCore> core = findEngine(engine);
  // A released engine's totals stay readable by its id until a reset with no engine alive.
  const int id = core ? core->id() : engine;
  // With no live engine found, only a positive number can name stored totals. A released engine 7
  // leaves `core` null but id 7, and its totals are read; with -3 the id stays -3 and is refused.
  if (id <= 0) return noEngine(engine);
  *out = streamStats(id, stream, uid);
  succeed();
  return KORSURTC_OK;
}

int korsurtc_wait_frames(int engine, int stream, unsigned uid, int64_t count, int timeoutMs) {
  if (!validStream(stream)) return failWith(KORSURTC_ERR_INVALID_ARGUMENT, "unknown stream");
  std::shared_ptr<EngineCore> core = findEngine(engine);
  if (!core) return noEngine(engine);
  // Fixed once, so a wait on the latest engine keeps watching the same one even if a newer engine
  // appears meanwhile.
  const int id = core->id();
  core.reset();  // the wait does not keep the engine
  // `delivered` is a running total, not a count from the start of the wait. If
  // korsurtc_stream_stats_get shows 40, pass 50 to wait for ten more frames.
  if (!waitUntil([&] { return streamStats(id, stream, uid).delivered >= count; }, timeoutMs)) {
    return failWith(KORSURTC_ERR_TIMED_OUT,
                    "fewer than " + std::to_string(count) + " frames delivered in time");
  }
  succeed();
  return KORSURTC_OK;
}

int korsurtc_wait_renderers(int count, int timeoutMs) {
  // Tests for equality, so it can wait for renderers to disappear as well as to appear. The count
  // has to stand at that value when the condition is evaluated; one that it merely passes through
  // may be missed.
  if (!waitUntil([&] { return liveCount(Counter::kRenderers) == count; }, timeoutMs)) {
    return failWith(KORSURTC_ERR_TIMED_OUT,
                    "the renderer count did not reach " + std::to_string(count) + " in time");
  }
  succeed();
  return KORSURTC_OK;
}

// ---- Size observers -------------------------------------------------------------------------

int korsurtc_size_change_count(void) { return static_cast<int>(sizeChanges().size()); }

int korsurtc_size_change_get(int index, korsurtc_size_change* out) {
  // The bounds check and the read use the same copy, so a clear on another thread can't invalidate
  // the index between them.
  const std::vector<korsurtc_size_change> changes = sizeChanges();
  if (out == nullptr || index < 0 || static_cast<size_t>(index) >= changes.size()) {
    return failWith(KORSURTC_ERR_INVALID_ARGUMENT,
                    "no size change at index " + std::to_string(index));
  }
  *out = changes[static_cast<size_t>(index)];
  succeed();
  return KORSURTC_OK;
}

}  // extern "C"
