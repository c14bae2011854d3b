// The whole call in pixels: what the elements show once the engine's video reaches them.
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "call_fixture.h"
#include "pixels.h"
#include "wfhost/picture.h"

namespace calltest {
namespace {

using std::chrono::milliseconds;

constexpr int kTolerance = 8;  // YUV to RGB rounding in the shader and the pattern table

wfhost::Rgba PatternColour(int patternId) {
  unsigned char rgb[3] = {};
  EXPECT_EQ(korsurtc_pattern_rgb(patternId, rgb), 0);
  return {rgb[0], rgb[1], rgb[2], 255};
}

// A 320 x 480 element: each half is 320 x 240, where a 4:3 picture fits exactly. Row 35% of
// a pattern picture lies below its colour bars and above its moving block: the pattern's
// own colour, across the whole width.
constexpr int kWidth = 320;
constexpr int kHeight = 480;
constexpr int kSampleRow = 84;  // 35% of a half's 240 rows

bool HalfShows(const wfhost::Picture& picture, int top, const wfhost::Rgba& colour) {
  for (const int x : {20, 160, 300}) {
    if (!wfhost::Near(picture.At(x, top + kSampleRow), colour, kTolerance)) {
      return false;
    }
  }
  return true;
}

void UseCamera(int engine, int patternId) {
  korsurtc_source_desc camera{};
  camera.patternId = patternId;
  ASSERT_EQ(korsurtc_set_camera(engine, &camera), 0) << korsurtc_last_error();
}

// Two elements in one channel: each shows the other's camera in its upper half and its own
// camera in its lower half.
TEST_F(CallTest, TwoElementsInOneChannelEachShowTheOther) {
  WF_SKIP_WITHOUT_PIXELS();
  const PP_Instance a = Start({{"channel", "meeting"}});
  UseCamera(korsurtc_engine_id(0), 3);
  const PP_Instance b = Start({{"channel", "meeting"}});
  UseCamera(korsurtc_engine_id(1), 6);
  host_->ChangeView(a, kWidth, kHeight);
  host_->ChangeView(b, kWidth, kHeight);

  const wfhost::Rgba colourA = PatternColour(3);
  const wfhost::Rgba colourB = PatternColour(6);
  ASSERT_FALSE(wfhost::Near(colourA, colourB, kTolerance));
  std::optional<wfhost::Picture> pictureA;
  std::optional<wfhost::Picture> pictureB;
  const bool shown = host_->RunUntil(
      [&] {
        pictureA = host_->ReadPresentedPicture(a);
        pictureB = host_->ReadPresentedPicture(b);
        return pictureA && pictureB && HalfShows(*pictureA, 0, colourB) &&
               HalfShows(*pictureA, kHeight / 2, colourA) && HalfShows(*pictureB, 0, colourA) &&
               HalfShows(*pictureB, kHeight / 2, colourB);
      },
      milliseconds(10000));
  ASSERT_TRUE(pictureA && pictureB);
  EXPECT_TRUE(shown) << "A upper " << pictureA->At(160, kSampleRow) << ", lower "
                     << pictureA->At(160, kHeight / 2 + kSampleRow) << "; B upper "
                     << pictureB->At(160, kSampleRow) << ", lower "
                     << pictureB->At(160, kHeight / 2 + kSampleRow);
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
}

// Two remote users bound one after the other: two proxies on the remote stream, and frames of
// both reach the one remote area.
TEST_F(CallTest, TwoRemoteUsersShareTheRemoteArea) {
  WF_SKIP_WITHOUT_PIXELS();
  const PP_Instance instance = Start({{"channel", "meeting"}});
  host_->ChangeView(instance, kWidth, kHeight);
  unsigned uids[2] = {};
  const int patterns[2] = {5, 7};
  for (int i = 0; i < 2; ++i) {
    korsurtc_user_desc user{};  // 320 x 240 video: the remote area's size
    user.video.patternId = patterns[i];
    ASSERT_EQ(korsurtc_add_user("meeting", &user, &uids[i]), 0) << korsurtc_last_error();
  }
  for (const unsigned uid : uids) {
    ASSERT_EQ(korsurtc_wait_frames(KORSURTC_LATEST_ENGINE, KORSURTC_STREAM_REMOTE, uid, 5, 5000),
              0);
    korsurtc_stream_stats stats{};
    ASSERT_EQ(
        korsurtc_stream_stats_get(KORSURTC_LATEST_ENGINE, KORSURTC_STREAM_REMOTE, uid, &stats), 0);
    EXPECT_EQ(stats.renderersCreated, 1);
    EXPECT_EQ(stats.refused, 0);
  }
  korsurtc_engine_info info{};
  ASSERT_EQ(korsurtc_engine_info_get(KORSURTC_LATEST_ENGINE, &info), 0);
  EXPECT_EQ(info.remoteBound, 2);

  host_->SetPictureCapture(instance, true);
  std::set<int> seen;
  host_->RunUntil(
      [&] {
        for (const wfhost::Picture& picture : host_->TakeCapturedPictures(instance)) {
          for (int i = 0; i < 2; ++i) {
            if (HalfShows(picture, 0, PatternColour(patterns[i]))) {
              seen.insert(i);
            }
          }
        }
        return seen.size() == 2;
      },
      milliseconds(5000));
  host_->SetPictureCapture(instance, false);
  EXPECT_EQ(seen.size(), 2u) << "the remote area showed only one of the two users";
}

// remote="latest" with two users sending: the upper half shows only the latest; when it
// leaves, the one before it again; when nobody is left, black instead of the last frame.
TEST_F(CallTest, LatestShowsOneRemoteUserAndClearsWhenNobodyIsLeft) {
  WF_SKIP_WITHOUT_PIXELS();
  // No camera: only remote frames and the clearing draw.
  ASSERT_EQ(korsurtc_set_status("startPreview", KORSURTC_ERR_FAILED, 1), 0);
  const PP_Instance instance = Start({{"channel", "meeting"}, {"remote", "latest"}});
  host_->ChangeView(instance, kWidth, kHeight);
  const wfhost::Rgba first = PatternColour(5);
  const wfhost::Rgba second = PatternColour(7);
  const wfhost::Rgba black = {0, 0, 0, 255};

  std::optional<wfhost::Picture> picture;
  auto upperShows = [&](const wfhost::Rgba& colour) {
    return host_->RunUntil(
        [&] {
          picture = host_->ReadPresentedPicture(instance);
          return picture && HalfShows(*picture, 0, colour);
        },
        milliseconds(10000));
  };
  // Pictures presented from now on, until `count` have been; none may show `hidden`.
  auto neverShows = [&](const wfhost::Rgba& hidden, size_t count) {
    host_->SetPictureCapture(instance, true);
    size_t seen = 0;
    size_t shown = 0;
    host_->RunUntil(
        [&] {
          for (const wfhost::Picture& captured : host_->TakeCapturedPictures(instance)) {
            ++seen;
            shown += HalfShows(captured, 0, hidden) ? 1 : 0;
          }
          return seen >= count;
        },
        milliseconds(10000));
    host_->SetPictureCapture(instance, false);
    EXPECT_GE(seen, count);
    EXPECT_EQ(shown, 0u) << "of " << seen << " pictures";
  };

  unsigned uids[2] = {};
  korsurtc_user_desc user{};
  user.video.patternId = 5;
  ASSERT_EQ(korsurtc_add_user("meeting", &user, &uids[0]), 0) << korsurtc_last_error();
  ASSERT_TRUE(upperShows(first)) << picture->At(160, kSampleRow);
  user.video.patternId = 7;
  ASSERT_EQ(korsurtc_add_user("meeting", &user, &uids[1]), 0) << korsurtc_last_error();
  ASSERT_TRUE(upperShows(second)) << picture->At(160, kSampleRow);
  neverShows(first, 20);
  korsurtc_engine_info info{};
  ASSERT_EQ(korsurtc_engine_info_get(KORSURTC_LATEST_ENGINE, &info), 0);
  EXPECT_EQ(info.remoteBound, 1);

  ASSERT_EQ(korsurtc_remove_user(uids[1]), 0);
  ASSERT_TRUE(upperShows(first)) << picture->At(160, kSampleRow);
  neverShows(second, 20);

  ASSERT_EQ(korsurtc_remove_user(uids[0]), 0);
  EXPECT_TRUE(upperShows(black)) << picture->At(160, kSampleRow);
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
}

}  // namespace
}  // namespace calltest
