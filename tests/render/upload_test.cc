// Sizes and strides: texture sizes, one upload per packed plane and one per row otherwise,
// and every pixel of the picture against the CPU conversion (no skew from row distances).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ppapi/gles2/gles2.h"
#include "render_fixture.h"

namespace wf_test {
namespace {

struct Case {
  int width, height, yStride, chromaStride;
};

const Case kCases[] = {
    {640, 480, 640, 320},  // packed
    {641, 481, 641, 320},  // odd, packed: a 641-byte luma row is not a multiple of four
    {642, 480, 642, 321},  // chroma 321 wide
    {640, 480, 704, 352},  // padded
    {641, 481, 704, 352},  // odd and padded
};

// Sharp in luma (neighbours differ), smooth in chroma (nearest sampling of a 2:1 plane may
// pick either neighbour at a boundary), so any misplaced row shows.
uint8_t Luma(int x, int y) { return static_cast<uint8_t>(16 + (x * 37 + y * 11) % 220); }

class UploadTest : public RenderTest {};

TEST_F(UploadTest, PlanesOfAnySizeAndStrideArriveIntact) {
  host_->SetGlRecording(true);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " strides " << c.yStride
                                      << "/" << c.chromaStride);
    // The local half fits the frame at 1:1.
    renderer_->SetPositionSize(c.width, 2 * c.height, 1.0f);
    const PP_Resource context = host_->BoundContext(instance_);
    ASSERT_NE(context, 0);
    TestFrame::Ptr frame = TestFrame::Make(c.width, c.height, c.yStride, c.chromaStride, counters_);
    const int cw = c.width / 2;
    const int ch = c.height / 2;
    frame->Fill(
        Luma, [&](int cx, int) { return static_cast<uint8_t>(40 + cx * 160 / (cw - 1)); },
        [&](int, int cy) { return static_cast<uint8_t>(40 + cy * 160 / (ch - 1)); });
    host_->ClearGlCalls();
    ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
    Settle();

    // Textures: Y at the frame's size, U and V at its integer halves; the old ones deleted.
    const VideoRendererTestPeer::Textures textures =
        VideoRendererTestPeer::TexturesOf(*renderer_, LOCAL_STREAM);
    const struct {
      GLuint id;
      int w, h;
    } expectedTextures[] = {
        {textures.y, c.width, c.height}, {textures.u, cw, ch}, {textures.v, cw, ch}};
    for (const auto& t : expectedTextures) {
      const std::optional<wfhost::TextureImage> image = host_->TextureImageOf(context, t.id);
      ASSERT_TRUE(image.has_value());
      EXPECT_EQ(image->width, t.w);
      EXPECT_EQ(image->height, t.h);
      EXPECT_EQ(image->internal_format, GL_LUMINANCE);
    }
    EXPECT_EQ(host_->LiveTextures(context).size(), 3u);

    // Uploads by texture unit: one call for a packed plane, else one per row in order.
    std::map<int, std::vector<wfhost::GlCall>> uploads;
    int unit = -1;
    for (const wfhost::GlCall& call : host_->GlCalls()) {
      if (call.name == "ActiveTexture") unit = static_cast<int>(call.IntArg(0) - GL_TEXTURE0);
      if (call.name == "TexSubImage2D") uploads[unit].push_back(call);
    }
    const struct {
      int unit, w, h, stride;
    } planes[] = {{0, c.width, c.height, c.yStride},
                  {1, cw, ch, c.chromaStride},
                  {2, cw, ch, c.chromaStride}};
    for (const auto& p : planes) {
      SCOPED_TRACE(::testing::Message() << "unit " << p.unit);
      const std::vector<wfhost::GlCall>& calls = uploads[p.unit];
      if (p.stride == p.w) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].IntArg(3), 0);    // y offset
        EXPECT_EQ(calls[0].IntArg(4), p.w);  // width
        EXPECT_EQ(calls[0].IntArg(5), p.h);  // height
        continue;
      }
      ASSERT_EQ(calls.size(), static_cast<size_t>(p.h));
      for (int row = 0; row < p.h; ++row) {
        ASSERT_EQ(calls[row].IntArg(3), row);
        ASSERT_EQ(calls[row].IntArg(4), p.w);
        ASSERT_EQ(calls[row].IntArg(5), 1);
        ASSERT_EQ(calls[row].args[8] - calls[0].args[8], static_cast<double>(row) * p.stride);
      }
    }

    // Every pixel of the picture against the CPU conversion of its samples.
    if (!pixels()) continue;
    const wfhost::Picture picture = Picture();
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, 2 * c.height);
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const int cx = std::min(x * cw / c.width, cw - 1);
        const int cy = std::min(y * ch / c.height, ch - 1);
        const wfhost::Rgba expected = Yuv601ToRgb(
            {frame->Sample(0, x, y), frame->Sample(1, cx, cy), frame->Sample(2, cx, cy)});
        const wfhost::Rgba shown = picture.At(x, c.height + y);
        if (!wfhost::Near(shown, expected, 4)) {
          if (mismatches++ == 0) {
            first = ::testing::PrintToString(shown) + " at (" + std::to_string(x) + ", " +
                    std::to_string(y) + "), expected " + ::testing::PrintToString(expected);
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "first: " << first;
  }
}

TEST_F(UploadTest, EveryNewContextReadsRowsOneByteAligned) {
  host_->SetGlRecording(true);
  renderer_->SetPositionSize(640, 480, 1.0f);
  const PP_Resource first = host_->BoundContext(instance_);
  ASSERT_TRUE(host_->LoseContext(instance_));
  const PP_Resource second = host_->BoundContext(instance_);
  ASSERT_NE(second, first);
  EXPECT_EQ(host_->UnpackAlignment(second), 1);
  int set = 0;
  for (const wfhost::GlCall& call : Calls("PixelStorei")) {
    EXPECT_EQ(call.IntArg(0), GL_UNPACK_ALIGNMENT);
    EXPECT_EQ(call.IntArg(1), 1);
    ++set;
  }
  EXPECT_EQ(set, 2) << "once for each of the two contexts";
}

TEST_F(UploadTest, FirstFrameLogsItsSizeAndAnUnchangedFrameOnlyUploadsAndDraws) {
  renderer_->SetPositionSize(640, 960, 1.0f);
  TestFrame::Ptr frame = Frame(640, 480);
  host_->ClearConsoleEntries();
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  const std::vector<std::string> lines = Lines(PP_LOGLEVEL_LOG);
  const std::vector<std::string> sizeLines = {
      "VideoRenderer::FrameDelivered(): frame size updated.", "previous: width: (0), height: (0).",
      "currently: width: (640), height: (480)."};
  auto at = std::search(lines.begin(), lines.end(), sizeLines.begin(), sizeLines.end());
  EXPECT_NE(at, lines.end()) << ::testing::PrintToString(lines);

  host_->ClearConsoleEntries();
  host_->SetGlRecording(true);
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  EXPECT_TRUE(Lines(PP_LOGLEVEL_LOG).empty()) << ::testing::PrintToString(Lines(PP_LOGLEVEL_LOG));
  EXPECT_TRUE(Calls("TexImage2D").empty());
  EXPECT_EQ(Calls("TexSubImage2D").size(), 3u);
  EXPECT_EQ(Calls("DrawElements").size(), 1u);
}

}  // namespace
}  // namespace wf_test
