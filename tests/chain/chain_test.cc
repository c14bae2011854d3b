// The whole chain of a module that draws: a module file built on the pp:: classes and the GLES2
// glue, loaded from disk by the host, through PPB_Graphics3D and PPB_OpenGLES2 to a presented
// picture, and nothing left behind once the element and the module are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "pixels.h"
#include "wfhost/host.h"

namespace {

using namespace std::chrono_literals;
using wfhost::Rgba;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr Rgba kClear{0, 0, 64, 255};        // glClearColor(0, 0, 0.25, 1)
constexpr Rgba kTriangle{255, 128, 0, 255};  // the colour uniform (1, 0.5, 0, 1)

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const wfhost::Status loaded = host_.LoadModule(WF_CHAIN_MODULE);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    const wfhost::CreateInstanceResult created = host_.CreateInstance({});
    ASSERT_TRUE(created.created) << created.error;
    instance_ = created.instance;
    host_.SetGlRecording(true);
    host_.ChangeView(instance_, kWidth, kHeight);
    ASSERT_TRUE(host_.RunUntil([&] { return HasLine("swap completed: 0"); }, 10s)) << ConsoleText();
  }

  bool HasLine(const std::string& text) const {
    const std::vector<wfhost::ConsoleEntry> console = host_.ConsoleEntries();
    return std::any_of(console.begin(), console.end(),
                       [&](const wfhost::ConsoleEntry& e) { return e.text == text; });
  }

  std::string ConsoleText() const {
    std::string text;
    for (const wfhost::ConsoleEntry& e : host_.ConsoleEntries())
      text += std::string(wfhost::LevelTag(e.level)) + " " + e.text + "\n";
    return text;
  }

  wfhost::Host host_;
  PP_Instance instance_ = 0;
};

TEST_F(ChainTest, OneSwapCompletesAndNothingIsLeftAfterwards) {
  EXPECT_EQ(host_.CompletedSwapCount(instance_), 1);
  for (const wfhost::ConsoleEntry& e : host_.ConsoleEntries()) {
    EXPECT_NE(e.level, PP_LOGLEVEL_ERROR) << e.text;
  }
  // The module's GL reached the context it bound, in the order it made the calls.
  const PP_Resource context = host_.BoundContext(instance_);
  ASSERT_NE(context, 0);
  EXPECT_EQ(host_.ContextSize(context).width, kWidth);
  EXPECT_EQ(host_.ContextSize(context).height, kHeight);
  std::vector<std::string> draws;
  for (const wfhost::GlCall& call : host_.GlCalls()) {
    EXPECT_EQ(call.context, context) << call.name;
    if (call.name == "Clear" || call.name == "DrawArrays" || call.name == "LinkProgram")
      draws.push_back(call.name);
  }
  EXPECT_EQ(draws, (std::vector<std::string>{"LinkProgram", "Clear", "DrawArrays"}));

  host_.DestroyInstance(instance_);
  host_.UnloadModule();
  host_.RunUntilIdle();
  EXPECT_EQ(host_.ThreadViolationCount(), 0);
  EXPECT_EQ(host_.LiveVarCount(), 0);
  EXPECT_EQ(host_.LiveResourceCount(), 0);
  EXPECT_TRUE(host_.LiveContexts().empty());
  EXPECT_EQ(host_.StrayReferenceCount(), 0);
}

TEST_F(ChainTest, ThePresentedPictureShowsTheClearColourAndTheTriangle) {
  WF_SKIP_WITHOUT_PIXELS();
  const std::optional<wfhost::Picture> picture = host_.ReadPresentedPicture(instance_);
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, kWidth);
  ASSERT_EQ(picture->height, kHeight);
  for (const auto& [x, y] :
       {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
    EXPECT_TRUE(wfhost::Near(picture->At(x, y), kClear, 1))
        << "corner (" << x << "," << y << ") is " << picture->At(x, y);
  }
  // The triangle (-0.5,-0.5) (0.5,-0.5) (0,0.5) has its centroid at (0, -1/6) in clip space:
  // x = W/2, and 5/12 of the height up from the bottom, so 7/12 down from the top row.
  const int32_t cx = kWidth / 2;
  const int32_t cy = kHeight * 7 / 12;
  EXPECT_TRUE(wfhost::Near(picture->At(cx, cy), kTriangle, 1))
      << "centroid is " << picture->At(cx, cy);
  // Just outside its lower edge (y = -0.5 in clip space is 3/4 down) the clear colour shows.
  EXPECT_TRUE(wfhost::Near(picture->At(cx, kHeight * 3 / 4 + 2), kClear, 1));
  EXPECT_EQ(host_.ThreadViolationCount(), 0);
}

}  // namespace
