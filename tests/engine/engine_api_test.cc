// The engine's operations and exports: argument checks, interface acquisition, status texts.
#include <cstring>
#include <set>
#include <string>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using korsu::rtc::EngineInitContext;
using korsu::rtc::INTERFACE_ID_TYPE;
using korsu::rtc::RenderCanvas;

// Each row runs on a fresh engine, so one outcome cannot affect the next. The appId limit is
// pinned from both sides: 32 characters are accepted, 33 refused.
TEST_F(EngineTest, InitializeChecksTheHandlerAndTheAppId) {
  RecordingHandler handler;
  const std::string longest(32, 'a');
  const std::string tooLong(33, 'a');
  struct Case {
    const char* what;
    bool nullContext;
    bool withHandler;
    const char* appId;
    int status;
  } cases[] = {
      {"no context", true, true, "app", KORSURTC_ERR_INVALID_ARGUMENT},
      {"no handler", false, false, "app", KORSURTC_ERR_INVALID_ARGUMENT},
      {"null appId", false, true, nullptr, KORSURTC_ERR_INVALID_APP_ID},
      {"empty appId", false, true, "", KORSURTC_ERR_INVALID_APP_ID},
      {"33 characters", false, true, tooLong.c_str(), KORSURTC_ERR_INVALID_APP_ID},
      {"32 characters", false, true, longest.c_str(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEngine& e = newEngine();
    EngineInitContext context{c.withHandler ? &handler : nullptr, c.appId};
    EXPECT_EQ(c.status, e.engine->initialize(c.nullContext ? nullptr : &context));
    EXPECT_EQ(c.status == 0 ? 1 : 0, e.info().initialized);
    // A refused initialize leaves the engine unusable, a good one makes it ready.
    EXPECT_EQ(c.status == 0 ? 0 : KORSURTC_ERR_NOT_INITIALIZED, e.engine->enableVideo());
  }
  // An engine can be initialized once. The second call brings a different appId, so reading back
  // the first one shows that the refusal did not overwrite it.
  TestEngine& twice = newEngine();
  ASSERT_EQ(0, twice.initialize());
  EXPECT_EQ(KORSURTC_ERR_ALREADY_INITIALIZED, twice.initialize("other"));
  EXPECT_STREQ("wrenfeather-test", twice.info().appId);
}

// The not-initialized check must come before the argument checks. The canvas has uid 0, which
// setupRemoteVideo refuses as an invalid argument on a ready engine, yet here the answer is still
// KORSURTC_ERR_NOT_INITIALIZED.
TEST_F(EngineTest, OperationsBeforeInitializeAnswerNotInitialized) {
  TestEngine& e = newEngine();
  RenderCanvas canvas{LOCAL_VIEW, 2, 0, 0};
  void* out = &canvas;  // must come back null
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED,
            e.engine->acquireInterface(korsu::rtc::MEDIA_ENGINE, &out));
  // The pointer held the canvas's address before the call, so null here can only come from the
  // refused call writing it.
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->joinChannel("", "demo", nullptr, 0));
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->leaveChannel());
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->enableVideo());
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->startPreview());
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->stopPreview());
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->setVideoProfile(20, false));
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->setupLocalVideo(&canvas));
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->setupRemoteVideo(&canvas));
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->setEncryptionMode("aes-128-xts"));
  EXPECT_EQ(KORSURTC_ERR_NOT_INITIALIZED, e.engine->setEncryptionSecret("x"));
}

// Each successful acquireInterface adds one live object, which the caller gives back with
// release(). The live counts are checked with everything held and again at zero.
TEST_F(EngineTest, AcquireInterfaceGivesFreshObjectsAndRefusesOtherIds) {
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(0, e.engine->acquireInterface(korsu::rtc::AUDIO_DEVICE_CONTROL, &first));
  ASSERT_EQ(0, e.engine->acquireInterface(korsu::rtc::AUDIO_DEVICE_CONTROL, &second));
  ASSERT_NE(nullptr, first);
  EXPECT_NE(first, second);  // two at once, each its own
  void* video = nullptr;
  void* media = nullptr;
  ASSERT_EQ(0, e.engine->acquireInterface(korsu::rtc::VIDEO_DEVICE_CONTROL, &video));
  ASSERT_EQ(0, e.engine->acquireInterface(korsu::rtc::MEDIA_ENGINE, &media));
  ASSERT_NE(nullptr, video);
  ASSERT_NE(nullptr, media);
  EXPECT_EQ(2, counts().audioControls);
  EXPECT_EQ(1, counts().videoControls);
  EXPECT_EQ(1, counts().mediaEngines);
  // The first control still works while the second is held, and after it is gone.
  auto* audio2 = static_cast<korsu::rtc::IAudioDeviceControl*>(second);
  int volume = -1;
  EXPECT_EQ(0, audio2->getRecordingDeviceVolume(&volume));
  // The younger control goes first so that the older one can be used once more without it. Neither
  // pointer may be used after its own release().
  audio2->release();
  auto* audio1 = static_cast<korsu::rtc::IAudioDeviceControl*>(first);
  EXPECT_EQ(0, audio1->getRecordingDeviceVolume(&volume));
  audio1->release();
  // An acquired object comes back as void*, so the cast must name the interface that belongs to
  // the requested id; the compiler cannot catch a mismatch.
  static_cast<korsu::rtc::IVideoDeviceControl*>(video)->release();
  static_cast<korsu::media::IMediaEngine*>(media)->release();
  EXPECT_EQ(0, counts().audioControls);
  EXPECT_EQ(0, counts().videoControls);
  EXPECT_EQ(0, counts().mediaEngines);

  // Ids other than the three used above must be refused and the out pointer cleared. Any negative
  // status passes, as the exact code is not pinned.
  for (int id : {0, 3, 5, 6, 7}) {
    SCOPED_TRACE(id);
    void* out = &volume;
    EXPECT_LT(e.engine->acquireInterface(static_cast<INTERFACE_ID_TYPE>(id), &out), 0);
    EXPECT_EQ(nullptr, out);
  }
  EXPECT_LT(e.engine->acquireInterface(korsu::rtc::MEDIA_ENGINE, nullptr), 0);
}

// The swap flag exchanges width and height and nothing else: profile 20 gives 640x480 at 30
// frames, and with the flag 480x640 at 30, still reported as profile 20.
TEST_F(EngineTest, VideoProfilesSetTheCaptureSizeAndRate) {
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  struct Case {
    int profile;
    bool swap;
    int status, width, height, fps;
  } cases[] = {
      {0, false, 0, 160, 120, 15}, {10, false, 0, 320, 240, 15},  {20, false, 0, 640, 480, 30},
      {20, true, 0, 480, 640, 30}, {30, false, 0, 1280, 720, 30}, {40, false, 0, 1920, 1080, 30},
  };
  // The rows share one engine, so each call replaces the profile before it. The last row leaves 40
  // in force, which the refusal loop below relies on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    EXPECT_EQ(c.status, e.engine->setVideoProfile(c.profile, c.swap));
    const korsurtc_engine_info info = e.info();
    EXPECT_EQ(c.profile, info.profile);
    EXPECT_EQ(c.width, info.width);
    EXPECT_EQ(c.height, info.height);
    EXPECT_EQ(c.fps, info.fps);
  }
  // Near misses such as 21 are refused, not rounded to a neighbouring profile.
  for (int unknown : {-1, 1, 15, 21, 99}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(KORSURTC_ERR_INVALID_VIDEO_PROFILE, e.engine->setVideoProfile(unknown, false));
    EXPECT_EQ(40, e.info().profile);  // the one in force stays
  }
}

// Mode names match exactly: upper case and a trailing space are both refused. An empty name is an
// invalid mode, while a null pointer is an invalid argument.
TEST_F(EngineTest, OnlyTheTwoXtsEncryptionModesAreAccepted) {
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  struct Case {
    const char* mode;
    int status;
  } cases[] = {
      {"aes-128-xts", 0},
      {"aes-256-xts", 0},
      {"AES-128-XTS", KORSURTC_ERR_INVALID_ENCRYPTION_MODE},
      {"aes-128-ecb", KORSURTC_ERR_INVALID_ENCRYPTION_MODE},
      {"aes-256-xts ", KORSURTC_ERR_INVALID_ENCRYPTION_MODE},
      {"", KORSURTC_ERR_INVALID_ENCRYPTION_MODE},
      {nullptr, KORSURTC_ERR_INVALID_ARGUMENT},
  };
  // The order of the rows matters: aes-256-xts is the last accepted one, so it must survive the
  // five refusals that follow it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode == nullptr ? "null" : c.mode);
    EXPECT_EQ(c.status, e.engine->setEncryptionMode(c.mode));
  }
  EXPECT_STREQ("aes-256-xts", e.info().encryptionMode);  // refusals keep the last good mode
  // An empty secret is accepted; only the null pointer is refused.
  EXPECT_EQ(0, e.engine->setEncryptionSecret("secret"));
  EXPECT_EQ(0, e.engine->setEncryptionSecret(""));
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, e.engine->setEncryptionSecret(nullptr));
}

TEST_F(EngineTest, CanvasesAndChannelNamesAreChecked) {
  TestEngine& e = newEngine();
  ASSERT_EQ(0, e.initialize());
  // The second field is the render mode, and 0 is not a valid one. The third is the uid, which a
  // remote canvas needs to be non-zero.
  RenderCanvas badMode{LOCAL_VIEW, 0, 0, 0};
  RenderCanvas noUid{REMOTE_VIEW, 2, 0, 0};
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, e.engine->setupLocalVideo(nullptr));
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, e.engine->setupRemoteVideo(nullptr));
  EXPECT_EQ(KORSURTC_ERR_INVALID_RENDER_MODE, e.engine->setupLocalVideo(&badMode));
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, e.engine->setupRemoteVideo(&noUid));

  // A channel name may have up to 64 characters; 65, an empty name and null all give the same
  // status.
  const std::string longest(64, 'c');
  const std::string tooLong(65, 'c');
  EXPECT_EQ(KORSURTC_ERR_INVALID_CHANNEL_NAME, e.engine->joinChannel("", "", nullptr, 0));
  EXPECT_EQ(KORSURTC_ERR_INVALID_CHANNEL_NAME, e.engine->joinChannel("", nullptr, nullptr, 0));
  EXPECT_EQ(KORSURTC_ERR_INVALID_CHANNEL_NAME,
            e.engine->joinChannel("", tooLong.c_str(), nullptr, 0));
  // The first argument may be null as well as empty. This join also shows that the refused ones
  // left the engine outside any channel, since a join while in one is refused next.
  EXPECT_EQ(0, e.engine->joinChannel(nullptr, longest.c_str(), nullptr, 0));
  EXPECT_EQ(KORSURTC_ERR_JOIN_REFUSED, e.engine->joinChannel("", "other", nullptr, 0));
  EXPECT_EQ(0, e.engine->leaveChannel());
  EXPECT_EQ(0, e.engine->leaveChannel());  // not in a channel: nothing to do
  EXPECT_EQ(0, e.engine->joinChannel("", "other", nullptr, 0));
  EXPECT_STREQ("other", e.info().channel);
}

// A uid of 0 asks for one to be assigned. Engine b is refused 77 while a holds it in the room,
// then gets in with 0 and must receive a non-zero uid other than 77.
TEST_F(EngineTest, AUidCanBeInAChannelOnlyOnce) {
  TestEngine& a = newEngine();
  TestEngine& b = newEngine();
  ASSERT_EQ(0, a.initialize());
  ASSERT_EQ(0, b.initialize());
  ASSERT_EQ(0, a.engine->joinChannel("", "room", nullptr, 77));
  EXPECT_EQ(77u, a.info().uid);
  EXPECT_EQ(KORSURTC_ERR_JOIN_REFUSED, b.engine->joinChannel("", "room", nullptr, 77));
  EXPECT_EQ(0, b.engine->joinChannel("", "room", nullptr, 0));
  EXPECT_NE(0u, b.info().uid);
  EXPECT_NE(77u, b.info().uid);
}

TEST_F(EngineTest, EveryStatusHasItsOwnLastingDescription) {
  // Comparing const char* values compares addresses, so the later checks against this pointer ask
  // whether the same stored text came back, not whether two texts read alike.
  const char* generic = getErrorDescription(-12345);
  ASSERT_NE(nullptr, generic);
  EXPECT_NE(std::string(""), generic);
  EXPECT_EQ(generic, getErrorDescription(-999));  // any other status: the generic text
  const int statuses[] = {
      KORSURTC_ERR_FAILED,
      KORSURTC_ERR_INVALID_ARGUMENT,
      KORSURTC_ERR_NOT_READY,
      KORSURTC_ERR_NOT_SUPPORTED,
      KORSURTC_ERR_REFUSED,
      KORSURTC_ERR_BUFFER_TOO_SMALL,
      KORSURTC_ERR_NOT_INITIALIZED,
      KORSURTC_ERR_ALREADY_INITIALIZED,
      KORSURTC_ERR_NO_SUCH_DEVICE,
      KORSURTC_ERR_TIMED_OUT,
      KORSURTC_ERR_INTERFACE_UNAVAILABLE,
      KORSURTC_ERR_JOIN_REFUSED,
      KORSURTC_ERR_INVALID_APP_ID,
      KORSURTC_ERR_INVALID_CHANNEL_NAME,
      KORSURTC_ERR_INVALID_VIDEO_PROFILE,
      KORSURTC_ERR_INVALID_RENDER_MODE,
      KORSURTC_ERR_INVALID_ENCRYPTION_MODE,
      KORSURTC_ERR_FRAME_COPY_FAILED,
      KORSURTC_ERR_NO_RENDERER,
      KORSURTC_ERR_CLIP_UNREADABLE,
      KORSURTC_ERR_CLIP_CORRUPT,
      KORSURTC_ERR_CLIP_UNSUPPORTED,
      KORSURTC_ERR_CLIP_TRUNCATED,
      KORSURTC_ERR_NO_SUCH_ENGINE,
      KORSURTC_ERR_NO_SUCH_USER,
      KORSURTC_ERR_UNKNOWN_EVENT,
      KORSURTC_ERR_UNKNOWN_OPERATION,
  };
  // The set holds copies of the texts, so two statuses whose descriptions read the same would
  // collapse into one entry even if stored at different addresses.
  std::set<std::string> texts;
  for (int status : statuses) {
    SCOPED_TRACE(status);
    const char* text = getErrorDescription(status);
    ASSERT_NE(nullptr, text);
    EXPECT_NE(generic, text);
    EXPECT_EQ(text, getErrorDescription(status));  // the same lasting text every time
    texts.insert(text);
  }
  EXPECT_EQ(sizeof statuses / sizeof statuses[0], texts.size());
  EXPECT_NE(generic, getErrorDescription(0));
}

}  // namespace
}  // namespace enginetest
