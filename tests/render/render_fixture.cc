/*
 * Runs each render test against a simulated browser host: SetUp loads the module, creates an
 * instance and builds the renderer on it, and TearDown undoes this in reverse and checks for
 * leaked frame copies and thread violations. Between them, tests push frames through Deliver, then
 * read back the presented picture, console lines or recorded GL calls. The free functions turn a
 * quad into edges and pixel bounds for comparison with that picture.
 */
#include "render_fixture.h"

#include <cmath>
#include <thread>

#include "logging/logging.h"
#include "ppapi/cpp/module.h"
#include "plain_module.h"

namespace wf_test {

// The corners are compared exactly, so a skewed quad fails here before its edges are used.
Edges EdgesOf(const std::array<float, 8>& quad) {
  // top-left, top-right, bottom-left, bottom-right
  EXPECT_EQ(quad[0], quad[4]) << "left edge is vertical";
  EXPECT_EQ(quad[2], quad[6]) << "right edge is vertical";
  EXPECT_EQ(quad[1], quad[3]) << "top edge is horizontal";
  EXPECT_EQ(quad[5], quad[7]) << "bottom edge is horizontal";
  return {quad[0], quad[2], quad[1], quad[5]};
}

// Maps -1..1 to pixels and flips y, because GL counts upwards and picture rows downwards. In 1280
// x 720, left -0.375 gives 0.625 / 2 * 1280 = 400, and top 1.0 gives 720 - 720 = row 0. Right and
// bottom are exclusive.
PixelRect ToPixels(const Edges& e, int width, int height) {
  auto px = [](float ndc, int size) {
    return static_cast<int>(std::lround((ndc + 1.0) / 2.0 * size));
  };
  return {px(e.left, width), height - px(e.top, height), px(e.right, width),
          height - px(e.bottom, height)};
}

// Allows small colour errors, but a transparent pixel does not count as black.
bool IsBlack(const wfhost::Rgba& pixel) {
  return pixel.r < 8 && pixel.g < 8 && pixel.b < 8 && pixel.a == 255;
}

void RenderTest::SetUp() {
  host_ = std::make_unique<wfhost::Host>();
  if (!withheld_.empty()) {
    host_->WithholdInterface(withheld_);
  }
  const wfhost::Status loaded = host_->LoadModule(PlainModuleEntryPoints(), "render test module");
  // A failure here skips the test body but not TearDown, which may then find no renderer.
  ASSERT_TRUE(loaded.ok) << loaded.message;
  instance_ = NewInstance();
  ASSERT_NE(instanceObject(), nullptr);
  corvale::SetLogTarget(instanceObject(), true);
  renderer_ = VideoRenderer::Create(instanceObject());
}

void RenderTest::TearDown() {
  // The renderer goes first, while the instance it was created on still exists.
  renderer_.reset();
  if (host_) {
    Settle();
    // The instances end as a page ends them: a context they still have bound goes, and its
    // pending swap completes (aborted) on the main thread rather than being dropped unrun
    // with the host.
    for (PP_Instance instance : instances_) {
      host_->DestroyInstance(instance);
    }
    Settle();
    EXPECT_EQ(counters_->live(), 0) << "frame copies still alive";
    EXPECT_EQ(host_->ThreadViolationCount(), 0);
  }
  corvale::ClearLogTarget();
  host_.reset();
}

PP_Instance RenderTest::NewInstance() {
  const wfhost::CreateInstanceResult result = host_->CreateInstance({});
  EXPECT_TRUE(result.created) << result.error;
  // Recorded so that TearDown ends this instance too.
  instances_.push_back(result.instance);
  return result.instance;
}

pp::Instance* RenderTest::InstanceObject(PP_Instance instance) const {
  return pp::Module::Get() ? pp::Module::Get()->InstanceForPPInstance(instance) : nullptr;
}

int RenderTest::Deliver(StreamIndex stream, TestFrame& frame, int rotation, bool mirrored) {
  return Deliver(*renderer_, stream, frame, rotation, mirrored);
}

// Calls from a separate thread, as the engine does; the join makes the result ready to read.
int RenderTest::Deliver(VideoRenderer& renderer, StreamIndex stream, TestFrame& frame, int rotation,
                        bool mirrored) {
  int result = 1;
  std::thread engine([&] { result = renderer.DeliverFrame(stream, rotation, mirrored, &frame); });
  engine.join();
  return result;
}

// Instance 0 means the fixture's own.
wfhost::Picture RenderTest::Picture(PP_Instance instance) {
  std::optional<wfhost::Picture> picture =
      host_->ReadPresentedPicture(instance ? instance : instance_);
  EXPECT_TRUE(picture.has_value()) << "no context bound";
  // An empty picture would pass every "is black" and "is not black" check against nothing.
  EXPECT_TRUE(picture && !picture->empty()) << "nothing was presented";
  return picture.value_or(wfhost::Picture());
}

std::vector<std::string> RenderTest::Lines(PP_LogLevel level) const {
  std::vector<std::string> lines;
  for (const wfhost::ConsoleEntry& entry : host_->ConsoleEntries()) {
    // Entries that name a source are left out.
    if (entry.level == level && entry.source.empty()) {
      lines.push_back(entry.text);
    }
  }
  return lines;
}

bool RenderTest::HasLine(PP_LogLevel level, const std::string& text) const {
  for (const std::string& line : Lines(level)) {
    if (line == text) return true;
  }
  return false;
}

std::vector<wfhost::GlCall> RenderTest::Calls(const std::string& name) const {
  std::vector<wfhost::GlCall> calls;
  for (const wfhost::GlCall& call : host_->GlCalls()) {
    if (call.name == name) calls.push_back(call);
  }
  return calls;
}

}  // namespace wf_test
