// The engine's device controls over the simulated machine's devices.
#include <cstring>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using korsu::rtc::IAudioDeviceControl;
using korsu::rtc::IDeviceList;
using korsu::rtc::IVideoDeviceControl;
using korsu::rtc::MAX_DEVICE_ID_LENGTH;

// Exercises device enumeration, selection, volume and hot-plugging from two sides: the engine's
// own control interfaces, and the korsurtc_ functions that steer and inspect the simulation.
// DeviceTest gives a test an initialized engine, and a Controls object holds that engine's audio
// and video controls, copying its device lists into Entry values that can be compared. A typical
// test changes the simulation through one side and checks the result through the other. Controls
// objects are locals or temporaries, so they give their interfaces back before the fixture's
// TearDown releases the engine and checks for leaks.
struct Entry {
  std::string name, id;
  bool operator==(const Entry& other) const { return name == other.name && id == other.id; }
};

// Holds one control for a test body, as the plugin does for one operation.
class Controls {
 public:
  // A constructor cannot use the ASSERT macros, which return from the function, so a failed
  // acquire is recorded with EXPECT and the member is left as the call set it. The destructor
  // therefore tests both pointers before releasing them.
  explicit Controls(korsu::rtc::IRtcEngine* engine) {
    void* audio = nullptr;
    void* video = nullptr;
    EXPECT_EQ(0, engine->acquireInterface(korsu::rtc::AUDIO_DEVICE_CONTROL, &audio));
    EXPECT_EQ(0, engine->acquireInterface(korsu::rtc::VIDEO_DEVICE_CONTROL, &video));
    audio_ = static_cast<IAudioDeviceControl*>(audio);
    video_ = static_cast<IVideoDeviceControl*>(video);
  }
  ~Controls() {
    if (audio_ != nullptr) audio_->release();
    if (video_ != nullptr) video_->release();
  }
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  // The caller owns the returned list and must release it, as list() does; TearDown counts lists
  // still open. Values other than the two audio kinds fall through to the video control.
  IDeviceList* enumerate(int kind) {
    switch (kind) {
      case KORSURTC_DEVICE_RECORDING:
        return audio_->enumerateRecordingDevices();
      case KORSURTC_DEVICE_PLAYBACK:
        return audio_->enumeratePlaybackDevices();
      default:
        return video_->enumerateVideoDevices();
    }
  }
  int select(int kind, const char* id) {
    switch (kind) {
      case KORSURTC_DEVICE_RECORDING:
        return audio_->setRecordingDevice(id);
      case KORSURTC_DEVICE_PLAYBACK:
        return audio_->setPlaybackDevice(id);
      default:
        return video_->setVideoDevice(id);
    }
  }
  // The array bound in the parameter documents the size but is not enforced, because C++ passes a
  // plain pointer. Callers must supply MAX_DEVICE_ID_LENGTH bytes.
  int current(int kind, char buffer[MAX_DEVICE_ID_LENGTH]) {
    switch (kind) {
      case KORSURTC_DEVICE_RECORDING:
        return audio_->getRecordingDevice(buffer);
      case KORSURTC_DEVICE_PLAYBACK:
        return audio_->getPlaybackDevice(buffer);
      default:
        return video_->getVideoDevice(buffer);
    }
  }
  // Entries of the kind's list; getDevice failures are left out, as the plugin does.
  std::vector<Entry> list(int kind, int* count = nullptr, std::vector<int>* results = nullptr) {
    std::vector<Entry> out;
    IDeviceList* devices = enumerate(kind);
    if (devices == nullptr) {
      // -100 marks a null list, so a test can tell it from the -1 that a list may itself report as
      // its count.
      if (count != nullptr) *count = -100;
      return out;
    }
    const int n = devices->getCount();
    if (count != nullptr) *count = n;
    // A zero or negative count skips the loop, giving an empty result while count still holds the
    // raw number.
    for (int i = 0; i < n; ++i) {
      char name[MAX_DEVICE_ID_LENGTH] = {};
      char id[MAX_DEVICE_ID_LENGTH] = {};
      const int result = devices->getDevice(i, name, id);
      // results keeps one code per index asked for, but out is compacted. With codes 0, -1, 0,
      // out[1] is the device at engine index 2.
      if (results != nullptr) results->push_back(result);
      if (result == 0) out.push_back(Entry{name, id});
    }
    // The entries already hold their own string copies, so they outlive the list.
    devices->release();
    return out;
  }

  IAudioDeviceControl* audio() { return audio_; }

 private:
  IAudioDeviceControl* audio_ = nullptr;
  IVideoDeviceControl* video_ = nullptr;
};

// Asks the simulation directly, without going through a control. It yields the identifier for
// audio kinds too, where the engine's getters answer with the name, so selection can be checked
// even when names repeat.
std::string currentId(int kind) {
  char id[512];
  korsurtc_current_device(kind, id, sizeof id);
  return id;
}

class DeviceTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base set-up resets the library, so it has to run before an engine is created.
    EngineTest::SetUp();
    // The base fixture owns the engine and destroys it in TearDown; this pointer only borrows it.
    engine_ = &newEngine();
    ASSERT_EQ(0, engine_->initialize());
  }
  korsu::rtc::IRtcEngine* engine() { return engine_->engine; }
  TestEngine& testEngine() { return *engine_; }

 private:
  TestEngine* engine_ = nullptr;
};

TEST_F(DeviceTest, TheDefaultListsLookLikeAMachinesDevices) {
  Controls controls(engine());
  const std::vector<Entry> microphones = controls.list(KORSURTC_DEVICE_RECORDING);
  const std::vector<Entry> speakers = controls.list(KORSURTC_DEVICE_PLAYBACK);
  const std::vector<Entry> cameras = controls.list(KORSURTC_DEVICE_VIDEO);
  // These are ASSERTs because the lines below index elements 0 and 1.
  ASSERT_GE(microphones.size(), 2u);
  ASSERT_GE(speakers.size(), 2u);
  ASSERT_GE(cameras.size(), 2u);
  EXPECT_EQ("Built-in Microphone", microphones[0].name);
  EXPECT_EQ("USB Headset Microphone", microphones[1].name);
  for (const auto* list : {&microphones, &speakers, &cameras}) {
    for (const Entry& entry : *list) {
      EXPECT_FALSE(entry.name.empty());
      EXPECT_FALSE(entry.id.empty());
      // Names must differ from identifiers, or the checks below could not tell which of the two a
      // getter returned.
      EXPECT_NE(entry.name, entry.id);
    }
  }
  // The current device of each kind is the first; audio answers its name, video its id.
  char buffer[MAX_DEVICE_ID_LENGTH];
  ASSERT_EQ(0, controls.current(KORSURTC_DEVICE_RECORDING, buffer));
  EXPECT_EQ(microphones[0].name, buffer);
  ASSERT_EQ(0, controls.current(KORSURTC_DEVICE_PLAYBACK, buffer));
  EXPECT_EQ(speakers[0].name, buffer);
  ASSERT_EQ(0, controls.current(KORSURTC_DEVICE_VIDEO, buffer));
  EXPECT_EQ(cameras[0].id, buffer);
}

TEST_F(DeviceTest, DevicesAreSelectedByListedIdentifierOnly) {
  for (int kind : {KORSURTC_DEVICE_RECORDING, KORSURTC_DEVICE_PLAYBACK, KORSURTC_DEVICE_VIDEO}) {
    SCOPED_TRACE(kind);
    Controls controls(engine());
    const std::vector<Entry> devices = controls.list(kind);
    ASSERT_GE(devices.size(), 2u);
    // The second device is chosen because the first is current by default; a select that did
    // nothing would go unnoticed with the first.
    EXPECT_EQ(0, controls.select(kind, devices[1].id.c_str()));
    EXPECT_EQ(devices[1].id, currentId(kind));
    char buffer[MAX_DEVICE_ID_LENGTH];
    ASSERT_EQ(0, controls.current(kind, buffer));
    EXPECT_EQ(kind == KORSURTC_DEVICE_VIDEO ? devices[1].id : devices[1].name, buffer);

    // The last candidate is the display name of the device that is selected at that moment, which
    // shows that a name is not accepted in place of an identifier.
    for (const char* unlisted : {"", "no-such-device", devices[1].name.c_str()}) {
      SCOPED_TRACE(unlisted);
      EXPECT_NE(0, controls.select(kind, unlisted));
      EXPECT_EQ(devices[1].id, currentId(kind));  // unchanged
    }
    EXPECT_NE(0, controls.select(kind, nullptr));
    // A buffer holding no NUL is read only up to its end.
    char unterminated[MAX_DEVICE_ID_LENGTH];
    std::memset(unterminated, 'x', sizeof unterminated);
    EXPECT_NE(0, controls.select(kind, unterminated));
  }
}

TEST_F(DeviceTest, VolumesRangeFrom0To255) {
  Controls controls(engine());
  IAudioDeviceControl* audio = controls.audio();
  // Pairs each setter and getter as member pointers with the kind the simulation knows them by, so
  // one loop body covers both volumes.
  struct Kind {
    int (IAudioDeviceControl::*set)(int);
    int (IAudioDeviceControl::*get)(int*);
    int kind;
  } kinds[] = {
      {&IAudioDeviceControl::setRecordingDeviceVolume,
       &IAudioDeviceControl::getRecordingDeviceVolume, KORSURTC_DEVICE_RECORDING},
      {&IAudioDeviceControl::setPlaybackDeviceVolume, &IAudioDeviceControl::getPlaybackDeviceVolume,
       KORSURTC_DEVICE_PLAYBACK},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind);
    for (int volume : {0, 1, 128, 255}) {
      // The inner parentheses are required: a call binds tighter than ->*.
      EXPECT_EQ(0, (audio->*k.set)(volume));
      // Starts outside the valid range, so a getter that reports success without writing is
      // caught.
      int read = -1;
      EXPECT_EQ(0, (audio->*k.get)(&read));
      EXPECT_EQ(volume, read);
      EXPECT_EQ(volume, korsurtc_volume(k.kind));
    }
    for (int volume : {-1, 256, 100000}) {
      EXPECT_NE(0, (audio->*k.set)(volume));
      // 255 is the last value the loop above stored. Refused values must leave it alone: clamping
      // -1 to 0, for instance, would fail here.
      EXPECT_EQ(255, korsurtc_volume(k.kind));
    }
    EXPECT_NE(0, (audio->*k.get)(nullptr));
  }
  // The two volumes are independent.
  ASSERT_EQ(0, korsurtc_set_volume(KORSURTC_DEVICE_RECORDING, 7));
  EXPECT_EQ(255, korsurtc_volume(KORSURTC_DEVICE_PLAYBACK));
}

TEST_F(DeviceTest, ListingKnobsBreakOnlyWhatTheyName) {
  Controls controls(engine());
  // Makes getDevice answer -1 for index 1 of the microphones. The setting stays in force for the
  // rest of the test, which is why the later loop expects two microphones and not three.
  ASSERT_EQ(0, korsurtc_fail_get_device(KORSURTC_DEVICE_RECORDING, 1, -1));
  int count = 0;
  std::vector<int> results;
  const std::vector<Entry> microphones = controls.list(KORSURTC_DEVICE_RECORDING, &count, &results);
  EXPECT_EQ(3, count);
  EXPECT_EQ((std::vector<int>{0, -1, 0}), results);
  ASSERT_EQ(2u, microphones.size());
  EXPECT_EQ("Built-in Microphone", microphones[0].name);
  EXPECT_EQ(3u, controls.list(KORSURTC_DEVICE_PLAYBACK).size());  // other kinds untouched

  struct Case {
    int behaviour;
    int count;  // -100: a null list
  } cases[] = {
      {KORSURTC_LIST_NULL, -100},
      {KORSURTC_LIST_COUNT_ZERO, 0},
      {KORSURTC_LIST_COUNT_NEGATIVE, -1},
      {KORSURTC_LIST_NORMAL, 2},
  };
  // The normal behaviour comes last, so the loop also shows that the video list recovers from the
  // broken ones.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    ASSERT_EQ(0, korsurtc_set_list_behaviour(KORSURTC_DEVICE_VIDEO, c.behaviour));
    EXPECT_EQ(2u, controls.list(KORSURTC_DEVICE_RECORDING).size());  // only video is affected
    // Zero, -1 and a null list all give no entries; the count compared next tells them apart.
    EXPECT_EQ(c.count > 0 ? 2u : 0u, controls.list(KORSURTC_DEVICE_VIDEO, &count).size());
    EXPECT_EQ(c.count, count);
  }
  // The controls are still held here, so this checks that the lists alone were all released,
  // whatever behaviour was set.
  EXPECT_EQ(0, counts().deviceLists);
}

TEST_F(DeviceTest, DeviceListsCanBeReplaced) {
  // Two devices share a name but not an identifier. That is accepted, whereas the repeated
  // identifiers further down are refused.
  const char* names[] = {"Studio Mic", "Studio Mic", "Line In"};
  const char* ids[] = {"mic-a", "mic-b", "line-in"};
  ASSERT_EQ(0, korsurtc_set_devices(KORSURTC_DEVICE_RECORDING, names, ids, 3));
  EXPECT_EQ("mic-a", currentId(KORSURTC_DEVICE_RECORDING));  // the old current one is gone
  Controls controls(engine());
  EXPECT_EQ((std::vector<Entry>{
                {"Studio Mic", "mic-a"}, {"Studio Mic", "mic-b"}, {"Line In", "line-in"}}),
            controls.list(KORSURTC_DEVICE_RECORDING));
  // Selects the last entry, so the next replacement can tell keeping the current device from
  // falling back to the first, which would be mic-b.
  EXPECT_EQ(0, controls.select(KORSURTC_DEVICE_RECORDING, "line-in"));

  // A list that still holds the current device keeps it.
  ASSERT_EQ(0, korsurtc_set_devices(KORSURTC_DEVICE_RECORDING, names + 1, ids + 1, 2));
  EXPECT_EQ("line-in", currentId(KORSURTC_DEVICE_RECORDING));

  const char* duplicate[] = {"x", "x"};
  EXPECT_NE(0, korsurtc_set_devices(KORSURTC_DEVICE_RECORDING, duplicate, duplicate, 2));
  const char* emptyId[] = {""};
  EXPECT_NE(0, korsurtc_set_devices(KORSURTC_DEVICE_RECORDING, names, emptyId, 1));
  EXPECT_NE(0, korsurtc_set_devices(7, names, ids, 1));

  // A count of 0 with non-null arrays empties the list, while null arrays with the same count
  // bring the defaults back, as done below.
  ASSERT_EQ(0, korsurtc_set_devices(KORSURTC_DEVICE_PLAYBACK, names, ids, 0));
  char buffer[MAX_DEVICE_ID_LENGTH];
  EXPECT_TRUE(controls.list(KORSURTC_DEVICE_PLAYBACK).empty());
  EXPECT_NE(0, controls.current(KORSURTC_DEVICE_PLAYBACK, buffer));
  EXPECT_EQ("", currentId(KORSURTC_DEVICE_PLAYBACK));

  ASSERT_EQ(0, korsurtc_set_devices(KORSURTC_DEVICE_PLAYBACK, nullptr, nullptr, 0));  // defaults
  EXPECT_EQ(3u, controls.list(KORSURTC_DEVICE_PLAYBACK).size());

  // Texts up to 511 bytes fill the engine's 512-byte buffers with their NUL; longer are refused.
  const std::string longName(511, 'n');
  const char* longNames[] = {longName.c_str()};
  const char* longIds[] = {"long"};
  ASSERT_EQ(0, korsurtc_set_devices(KORSURTC_DEVICE_VIDEO, longNames, longIds, 1));
  // at() throws on an empty list, so a missing device becomes a test failure and not a read out of
  // bounds.
  EXPECT_EQ(longName, controls.list(KORSURTC_DEVICE_VIDEO).at(0).name);
  const std::string tooLong(512, 'n');
  const char* tooLongNames[] = {tooLong.c_str()};
  EXPECT_NE(0, korsurtc_set_devices(KORSURTC_DEVICE_VIDEO, tooLongNames, longIds, 1));
}

// Plugging changes the list before the engine reports it, so a handler that lists the devices
// sees the new state; unplugging the current device makes the first one current.
TEST_F(DeviceTest, PluggedAndUnpluggedDevicesChangeTheListAndAreReported) {
  TestEngine& e = testEngine();
  // The temporary Controls lives until the end of the statement, so its interfaces are released
  // before anything is plugged in.
  const size_t cameras = Controls(engine()).list(KORSURTC_DEVICE_VIDEO).size();
  ASSERT_EQ(0, korsurtc_plug_device(KORSURTC_DEVICE_VIDEO, "usb#new-cam", "New Camera", 1));
  ASSERT_EQ(0, korsurtc_plug_device(KORSURTC_DEVICE_PLAYBACK, "hdmi-out", "HDMI Output", 1));
  {
    Controls controls(engine());
    // A plugged device goes to the end of the list.
    EXPECT_EQ((Entry{"New Camera", "usb#new-cam"}), controls.list(KORSURTC_DEVICE_VIDEO).back());
    EXPECT_EQ(cameras + 1, controls.list(KORSURTC_DEVICE_VIDEO).size());
    // Makes the new camera current, so that unplugging it below has to move the selection.
    EXPECT_EQ(0, controls.select(KORSURTC_DEVICE_VIDEO, "usb#new-cam"));
  }
  ASSERT_EQ(0, korsurtc_plug_device(KORSURTC_DEVICE_VIDEO, "usb#new-cam", nullptr, 0));
  EXPECT_EQ(cameras, Controls(engine()).list(KORSURTC_DEVICE_VIDEO).size());
  EXPECT_EQ(Controls(engine()).list(KORSURTC_DEVICE_VIDEO).front().id,
            currentId(KORSURTC_DEVICE_VIDEO));

  // hdmi-out is still plugged in, so its identifier is refused even under another name.
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT,
            korsurtc_plug_device(KORSURTC_DEVICE_PLAYBACK, "hdmi-out", "again", 1));
  EXPECT_EQ(KORSURTC_ERR_NO_SUCH_DEVICE,
            korsurtc_plug_device(KORSURTC_DEVICE_VIDEO, "usb#new-cam", nullptr, 0));
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_plug_device(KORSURTC_DEVICE_VIDEO, "", "x", 1));
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_plug_device(7, "x", "x", 1));

  // Events arrive on an engine thread; the record is read after that work has drained.
  ASSERT_EQ(0, korsurtc_wait_idle(e.id, kWait));
  std::vector<std::string> reported;
  for (const EventRecord& event : e.handler.events()) {
    if (event.name.find("DeviceStateChanged") != std::string::npos)
      reported.push_back(event.name + " " + event.args);
  }
  // Three successful calls give three events in call order, ending in 1 for a plugged device and 8
  // for an unplugged one. The refused calls in between must add nothing.
  EXPECT_EQ((std::vector<std::string>{"onVideoDeviceStateChanged usb#new-cam,2,1",
                                      "onAudioDeviceStateChanged hdmi-out,1,1",
                                      "onVideoDeviceStateChanged usb#new-cam,2,8"}),
            reported);
}

}  // namespace
}  // namespace enginetest
