// Placement seen in the drawn picture: each picture fitted into its half without cropping,
// as quads and as pixels, following a view change with its next frame. The fitting itself,
// as pure functions, is placement_functions_test.cc's.
#include <vector>

#include "render_fixture.h"

namespace wf_test {
namespace {

class PlacementPixelsTest : public RenderTest {
 protected:
  // Checks, in the stream's half, that the picture's edges are where the quad says: one
  // pixel inside each edge is picture, one pixel outside is black.
  void ExpectPictureAt(const wfhost::Picture& picture, StreamIndex stream, const PixelRect& r) {
    const int halfTop = stream == REMOTE_STREAM ? 0 : picture.height / 2;
    const int halfBottom = stream == REMOTE_STREAM ? picture.height / 2 : picture.height;
    const int midX = (r.x0 + r.x1) / 2;
    const int midY = (r.y0 + r.y1) / 2;
    struct Probe {
      const char* edge;
      int insideX, insideY, outsideX, outsideY;
    };
    const Probe probes[] = {{"left", r.x0, midY, r.x0 - 1, midY},
                            {"right", r.x1 - 1, midY, r.x1, midY},
                            {"top", midX, r.y0, midX, r.y0 - 1},
                            {"bottom", midX, r.y1 - 1, midX, r.y1}};
    for (const Probe& p : probes) {
      EXPECT_FALSE(IsBlack(picture.At(p.insideX, p.insideY)))
          << p.edge << " edge: inside (" << p.insideX << ", " << p.insideY << ")";
      const bool outsideInHalf = p.outsideX >= 0 && p.outsideX < picture.width &&
                                 p.outsideY >= halfTop && p.outsideY < halfBottom;
      if (outsideInHalf) {
        EXPECT_TRUE(IsBlack(picture.At(p.outsideX, p.outsideY)))
            << p.edge << " edge: outside (" << p.outsideX << ", " << p.outsideY << ") is "
            << picture.At(p.outsideX, p.outsideY);
      }
    }
  }
};
TEST_F(PlacementPixelsTest, QuadsAndPixelsFollowTheFitting) {
  struct Case {
    int viewWidth, viewHeight, frameWidth, frameHeight, rotation;
    StreamIndex stream;
    Edges expected;
  };
  const Case cases[] = {
      {1280, 720, 640, 480, 0, REMOTE_STREAM, {-0.375f, 0.375f, 1.0f, 0.0f}},
      {1280, 720, 640, 480, 0, LOCAL_STREAM, {-0.375f, 0.375f, 0.0f, -1.0f}},
      {1280, 720, 320, 240, 0, REMOTE_STREAM, {-0.25f, 0.25f, 0.8333333f, 0.16666667f}},
      {1280, 720, 320, 240, 0, LOCAL_STREAM, {-0.25f, 0.25f, -0.16666667f, -0.8333333f}},
      {1280, 720, 640, 480, 90, REMOTE_STREAM, {-0.2109375f, 0.2109375f, 1.0f, 0.0f}},
      {1280, 720, 640, 480, -90, REMOTE_STREAM, {-0.2109375f, 0.2109375f, 1.0f, 0.0f}},
      {400, 720, 640, 480, 0, REMOTE_STREAM, {-1.0f, 1.0f, 0.9166667f, 0.083333336f}},
      {640, 480, 320, 240, 0, LOCAL_STREAM, {-0.5f, 0.5f, 0.0f, -1.0f}},
      // Every frame that reports no size is fitted as 320 x 240.
      {1280, 720, 0, 0, 180, LOCAL_STREAM, {-0.25f, 0.25f, -0.16666667f, -0.8333333f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.frameWidth << "x" << c.frameHeight << " rotation " << c.rotation << " stream "
                 << corvale::StreamName(c.stream) << " in " << c.viewWidth << "x" << c.viewHeight);
    renderer_.reset();  // one renderer per instance at a time
    renderer_ = VideoRenderer::Create(instanceObject());
    renderer_->SetPositionSize(c.viewWidth, c.viewHeight, 1.0f);
    TestFrame::Ptr frame = Frame(c.frameWidth, c.frameHeight);
    frame->FillFlat({180, 128, 128});
    // Both streams get the frame; the local one draws them both.
    ASSERT_EQ(Deliver(REMOTE_STREAM, *frame, c.rotation), 0);
    ASSERT_EQ(Deliver(LOCAL_STREAM, *frame, c.rotation), 0);
    Settle();

    const Edges edges = EdgesOf(VideoRendererTestPeer::Positions(*renderer_, c.stream));
    EXPECT_FLOAT_EQ(edges.left, c.expected.left);
    EXPECT_FLOAT_EQ(edges.right, c.expected.right);
    EXPECT_FLOAT_EQ(edges.top, c.expected.top);
    EXPECT_FLOAT_EQ(edges.bottom, c.expected.bottom);
    if (c.frameWidth > 0 && pixels()) {
      const wfhost::Picture picture = Picture();
      ASSERT_EQ(picture.width, c.viewWidth);
      ASSERT_EQ(picture.height, c.viewHeight);
      ExpectPictureAt(picture, c.stream, ToPixels(edges, picture.width, picture.height));
    }
  }
}

TEST_F(PlacementPixelsTest, FittingWritesItsVerboseLines) {
  renderer_->SetPositionSize(1280, 720, 1.0f);
  TestFrame::Ptr frame = Frame(640, 480);
  ASSERT_EQ(Deliver(REMOTE_STREAM, *frame), 0);
  Settle();
  EXPECT_TRUE(HasLine(PP_LOGLEVEL_LOG, "frame width: 640.000000. frame height: 480.000000"));
  EXPECT_TRUE(HasLine(PP_LOGLEVEL_LOG, "updated width: 480.000000. updated height: 360.000000"));
  EXPECT_TRUE(HasLine(PP_LOGLEVEL_LOG,
                      "left: -0.375000. right: 0.375000. top: 1.000000. bottom: 0.000000."));
}

// A view change marks both streams, so the next frame of each is fitted to the new view.
TEST_F(PlacementPixelsTest, PicturesFollowAViewChangeWithTheirNextFrame) {
  renderer_->SetPositionSize(1280, 720, 1.0f);
  TestFrame::Ptr frame = Frame(640, 480);
  frame->FillFlat({180, 128, 128});
  ASSERT_EQ(Deliver(REMOTE_STREAM, *frame), 0);
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  EXPECT_FLOAT_EQ(EdgesOf(VideoRendererTestPeer::Positions(*renderer_, LOCAL_STREAM)).left,
                  -0.375f);

  renderer_->SetPositionSize(400, 720, 1.0f);
  ASSERT_EQ(Deliver(REMOTE_STREAM, *frame), 0);  // same size and rotation as before
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  for (StreamIndex stream : {LOCAL_STREAM, REMOTE_STREAM}) {
    SCOPED_TRACE(corvale::StreamName(stream));
    const Edges edges = EdgesOf(VideoRendererTestPeer::Positions(*renderer_, stream));
    EXPECT_FLOAT_EQ(edges.left, -1.0f);
    EXPECT_FLOAT_EQ(edges.right, 1.0f);
    EXPECT_FLOAT_EQ(edges.top - edges.bottom, 300.0f / 360.0f);
    if (!pixels()) continue;
    const wfhost::Picture picture = Picture();
    ASSERT_EQ(picture.width, 400);
    ExpectPictureAt(picture, stream, ToPixels(edges, picture.width, picture.height));
  }
}
}  // namespace
}  // namespace wf_test
