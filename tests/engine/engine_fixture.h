// Common set-up of the engine tests: a clean library with a small, fast camera, an engine with
// the recording fakes, and a leak check after every test.
#ifndef WF_TESTS_ENGINE_ENGINE_FIXTURE_H_
#define WF_TESTS_ENGINE_ENGINE_FIXTURE_H_

#include <gtest/gtest.h>
#include <korsurtc/control.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/rtc_engine.h"
#include "fakes.h"

namespace enginetest {

const int kWait = 5000;  // ms; only reached when something is wrong

// An engine with its handler and factory; the engine ends first.
struct TestEngine {
  RecordingHandler handler;
  RecordingFactory factory;
  korsu::rtc::IRtcEngine* engine = nullptr;
  int id = 0;

  TestEngine() : engine(createRtcEngine()), id(korsurtc_engine_id_of(engine)) {}
  ~TestEngine() { release(); }
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;

  void release() {
    if (engine != nullptr) engine->release(false);
    engine = nullptr;
  }

  int initialize(const char* appId = "wrenfeather-test") {
    korsu::rtc::EngineInitContext context{&handler, appId};
    return engine->initialize(&context);
  }

  int registerFactory() {
    void* media = nullptr;
    const int status = engine->acquireInterface(korsu::rtc::MEDIA_ENGINE, &media);
    if (status != 0 || media == nullptr) return status != 0 ? status : -1;
    auto* mediaEngine = static_cast<korsu::media::IMediaEngine*>(media);
    const int registered = mediaEngine->registerVideoRenderFactory(&factory);
    mediaEngine->release();
    return registered;
  }

  // The plugin's start-up: initialize, register the factory, video on with profile 20, local
  // view and preview, encryption when a secret is given, join; remote users bound as decoded.
  void startCall(const std::string& channel, const std::string& secret = "") {
    handler.bindRemoteVideoOf(engine);
    ASSERT_EQ(0, initialize());
    ASSERT_EQ(0, registerFactory());
    ASSERT_EQ(0, engine->enableVideo());
    ASSERT_EQ(0, engine->setVideoProfile(20, false));
    korsu::rtc::RenderCanvas local{LOCAL_VIEW, 2, 0, 0};
    ASSERT_EQ(0, engine->setupLocalVideo(&local));
    ASSERT_EQ(0, engine->startPreview());
    if (!secret.empty()) {
      ASSERT_EQ(0, engine->setEncryptionMode("aes-256-xts"));
      ASSERT_EQ(0, engine->setEncryptionSecret(secret.c_str()));
    }
    ASSERT_EQ(0, engine->joinChannel("", channel.c_str(), nullptr, 0));
  }

  korsurtc_engine_info info() const {
    korsurtc_engine_info out{};
    korsurtc_engine_info_get(id, &out);
    return out;
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korsurtc_reset();
    korsurtc_source_desc camera{};
    camera.width = 64;
    camera.height = 48;
    camera.frameIntervalUs = 2000;
    ASSERT_EQ(0, korsurtc_set_default_camera(&camera));
  }

  void TearDown() override {
    engines_.clear();
    korsurtc_reset();
    korsurtc_counts counts{};
    korsurtc_get_counts(&counts);
    EXPECT_EQ(0, counts.engines);
    EXPECT_EQ(0, counts.frames);
    EXPECT_EQ(0, counts.copies);
    EXPECT_EQ(0, counts.renderers);
    EXPECT_EQ(0, counts.audioControls);
    EXPECT_EQ(0, counts.videoControls);
    EXPECT_EQ(0, counts.deviceLists);
    EXPECT_EQ(0, counts.mediaEngines);
    EXPECT_EQ(0, counts.users);
    EXPECT_EQ(0, counts.threads);
  }

  TestEngine& newEngine() {
    engines_.push_back(std::make_unique<TestEngine>());
    return *engines_.back();
  }

  static korsurtc_counts counts() {
    korsurtc_counts out{};
    korsurtc_get_counts(&out);
    return out;
  }

  static std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    const int count = korsurtc_log_count();
    for (int i = 0; i < count; ++i) {
      char line[1024];
      korsurtc_log_line(i, line, sizeof line);
      lines.push_back(line);
    }
    return lines;
  }

 private:
  std::vector<std::unique_ptr<TestEngine>> engines_;
};

}  // namespace enginetest

#endif  // WF_TESTS_ENGINE_ENGINE_FIXTURE_H_
