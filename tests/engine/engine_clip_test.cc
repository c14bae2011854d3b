// YUV4MPEG2 clips as a simulated user's video or an engine's camera, and the clear refusal of
// files that are not whole 4:2:0 clips.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include "engine_fixture.h"

namespace enginetest {
namespace {

// One expected frame of a clip. clipBytes fills it next to the bytes it writes, and the expect
// helpers match it to received frames by checksum. The chroma sizes round down, so a 15x9 picture
// holds 7x4 chroma samples per plane.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> planes[3];  // packed, chroma (width / 2) x (height / 2)
  // 32-bit FNV-1a over the Y, U and V samples in that order, wrapping modulo 2^32. The result is
  // compared with FrameRecord's checksum, so a change to the plane order, or row padding let into
  // the planes, would make every comparison fail.
  uint32_t checksum() const {
    uint32_t sum = 2166136261u;
    for (const auto& plane : planes) {
      for (uint8_t byte : plane) sum = (sum ^ byte) * 16777619u;
    }
    return sum;
  }
};

// A clip whose frame i has recognisable samples; `pictures` gets what a renderer must see.
std::string clipBytes(int width, int height, int frames, std::vector<Picture>* pictures,
                      const std::string& colour = " C420jpeg") {
  // An empty `colour` leaves the C field out of the header altogether; otherwise the string must
  // bring its own leading space, as the default does.
  std::string bytes = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                      " F30:1 Ip A1:1" + colour + "\n";
  // Rounded up here but down in Picture: a 15x9 clip stores 8x5 chroma samples per plane, of which
  // a renderer is expected to see 7x4.
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;  // the file's chroma size
  for (int f = 0; f < frames; ++f) {
    bytes += "FRAME\n";
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The frame number shifts every luma sample by 50, which keeps the frames' checksums
        // apart. The largest value used here, frame 3 of the 32x16 clip, is 150 + 31 + 45 = 226,
        // so nothing wraps in a byte.
        const uint8_t sample = static_cast<uint8_t>(f * 50 + x + 3 * y);
        bytes += static_cast<char>(sample);
        picture.planes[0].push_back(sample);
      }
    }
    for (int p = 1; p < 3; ++p) {
      for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
          // U rises along x and V falls along y, so swapped planes or swapped axes change the
          // picture and not just its position in the clip.
          const uint8_t sample = static_cast<uint8_t>(p == 1 ? 100 + f + 2 * x : 200 - f - 2 * y);
          bytes += static_cast<char>(sample);
          // With an odd size the file's last chroma column or row is written but not expected: at
          // 15x9, column 7 and row 4 are left out of the picture.
          if (x < width / 2 && y < height / 2) picture.planes[p].push_back(sample);
        }
      }
    }
    // Appended, never cleared, so callers pass an empty vector, or null when they need only the
    // bytes.
    if (pictures != nullptr) pictures->push_back(picture);
  }
  return bytes;
}

// A file name no other test process uses at the same time.
std::string tempPath(const std::string& name) {
  // Built once per process, so the same name gives the same path on each call; two files alive at
  // once need different names.
  static const std::string prefix = [] {
    std::random_device random;
    return ::testing::TempDir() + "/korsurtc-" + std::to_string(random()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-";
  }();
  return prefix + name;
}

// A file written for one test and removed after it; no bytes: a path with no file.
class ScopedFile {
 public:
  // The stream is local, so the file is flushed and closed when the constructor returns and can be
  // opened by path straight away.
  ScopedFile(const std::string& name, const std::string& bytes) : path_(tempPath(name)) {
    if (bytes.empty()) return;
    // Binary mode keeps each 0x0A sample a single byte on platforms that translate line ends.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // For a path without a file the removal merely fails, and its result is ignored.
  ~ScopedFile() { std::remove(path_.c_str()); }
  // A copy would delete the file in its own destructor while the first object still hands out the
  // path.
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Every frame must be one of the clip's, all of them must show up.
void expectClipFrames(const std::vector<FrameRecord>& frames,
                      const std::vector<Picture>& pictures) {
  // Comparing sets leaves order, repeats and gaps open: frames 0, 2, 2, 1 of a three-frame clip
  // pass, while 0, 2, 2 fail because frame 1 never showed up.
  std::set<uint32_t> expected;
  for (const Picture& picture : pictures) expected.insert(picture.checksum());
  std::set<uint32_t> seen;
  for (const FrameRecord& frame : frames) {
    EXPECT_EQ(1u, expected.count(frame.checksum)) << "a frame that is not the clip's";
    seen.insert(frame.checksum);
  }
  EXPECT_EQ(expected, seen);
}

// The frames' checksums must walk the clip's frames in order, wrapping around.
void expectLoop(const std::vector<FrameRecord>& frames, const std::vector<Picture>& pictures) {
  std::vector<uint32_t> expected;
  for (const Picture& picture : pictures) expected.push_back(picture.checksum());
  ASSERT_FALSE(frames.empty());
  // The walk starts at whichever clip frame came first. With four pictures and a first frame
  // matching index 2, the expected order is 2, 3, 0, 1, 2 and so on.
  size_t position = 0;
  while (position < expected.size() && expected[position] != frames.front().checksum) ++position;
  ASSERT_LT(position, expected.size()) << "the first frame is not one of the clip's";
  std::set<uint32_t> seen;
  for (const FrameRecord& frame : frames) {
    EXPECT_EQ(expected[position], frame.checksum);
    seen.insert(frame.checksum);
    position = (position + 1) % expected.size();
  }
  // Holds only if the frames cover a whole loop and the clip's pictures all differ, so callers
  // must wait for at least as many frames as the clip has.
  EXPECT_EQ(expected.size(), seen.size());
}

// The odd size 15x9 exercises the chroma rounding that 16x8 cannot show. The channel name carries
// the width, so the two rounds use separate channels.
TEST_F(EngineTest, AClipPlaysInALoopAsAUsersVideo) {
  for (const auto& size : {std::make_pair(16, 8), std::make_pair(15, 9)}) {
    SCOPED_TRACE(size.first);
    std::vector<Picture> pictures;
    const ScopedFile file("loop.y4m", clipBytes(size.first, size.second, 3, &pictures));
    const std::string& path = file.path();
    TestEngine& e = newEngine();
    e.startCall("clip" + std::to_string(size.first));
    korsurtc_user_desc user{};
    user.video.y4mPath = path.c_str();
    // Four extra bytes per luma row: the renderer must see a stride of 20 for width 16 and 19 for
    // width 15, while the picture itself stays the same.
    user.video.pad[0] = 4;
    user.video.frameIntervalUs = 2000;
    unsigned uid = 0;
    ASSERT_EQ(0, korsurtc_add_user(("clip" + std::to_string(size.first)).c_str(), &user, &uid));
    // Seven frames are two loops of the three-frame clip plus one, which leaves room for a dropped
    // frame.
    ASSERT_TRUE(e.factory.waitFrames(REMOTE_VIEW, 7, kWait));
    // The user is removed and the engine left to go idle before the records are read, so no remote
    // frame is still on its way.
    ASSERT_EQ(0, korsurtc_remove_user(uid));
    ASSERT_EQ(0, korsurtc_wait_idle(e.id, kWait));

    const std::vector<RendererRecord> renderers = e.factory.renderers(REMOTE_VIEW);
    ASSERT_EQ(1u, renderers.size());
    // A loaded machine may drop remote frames, so the strict order is checked on the camera.
    expectClipFrames(renderers[0].frames, pictures);
    const FrameRecord& last = renderers[0].frames.back();
    EXPECT_EQ(size.first, last.width);
    EXPECT_EQ(size.second, last.height);
    EXPECT_EQ(size.first + 4, last.stride[0]);
    // The checksum finds which clip frame came last; comparing its planes then names the plane
    // that differs. A checksum without a match is already reported by expectClipFrames.
    for (const Picture& picture : pictures) {
      if (picture.checksum() != last.checksum) continue;
      for (int p = 0; p < 3; ++p) EXPECT_EQ(picture.planes[p], last.planes[p]) << "plane " << p;
    }
  }
}

// One decoding for every source that plays a clip: two users and a camera share it by id, and
// keep playing it after the id is released.
TEST_F(EngineTest, ASharedClipIsDecodedOnceAndPlayedByEveryone) {
  std::vector<Picture> pictures;
  const std::string bytes = clipBytes(16, 8, 3, &pictures);
  int clip = 0;
  ASSERT_EQ(0, korsurtc_clip_from_bytes(bytes.data(), bytes.size(), "shared.y4m", &clip));
  // Holding the id does not count as a use; only sources playing the clip do, which makes three
  // below: two users and one camera.
  EXPECT_EQ(0, korsurtc_clip_users(clip));
  TestEngine& e = newEngine();
  e.startCall("shared");
  unsigned uids[2] = {0, 0};
  for (unsigned& uid : uids) {
    korsurtc_user_desc user{};
    user.video.clipId = clip;
    user.video.frameIntervalUs = 2000;
    ASSERT_EQ(0, korsurtc_add_user("shared", &user, &uid));
  }
  korsurtc_source_desc camera{};
  camera.clipId = clip;
  ASSERT_EQ(0, korsurtc_set_camera(e.id, &camera));
  EXPECT_EQ(3, korsurtc_clip_users(clip));
  // Only the id ends here. The waits that follow need frames from sources still playing the clip.
  ASSERT_EQ(0, korsurtc_release_clip(clip));
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_clip_users(clip));
  ASSERT_TRUE(e.factory.waitFrames(REMOTE_VIEW, 7, kWait));
  ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, 3, kWait));
  for (const unsigned uid : uids) ASSERT_EQ(0, korsurtc_remove_user(uid));
  ASSERT_EQ(0, korsurtc_wait_idle(e.id, kWait));
  expectClipFrames(e.factory.renderers(REMOTE_VIEW)[0].frames, pictures);
  const std::vector<RendererRecord> local = e.factory.renderers(LOCAL_VIEW);
  // The emptiness checks guard the back() calls on the next line, which would be undefined on an
  // empty vector.
  ASSERT_FALSE(local.empty() || local.back().frames.empty());
  EXPECT_EQ(16, local.back().frames.back().width);  // the camera's pattern may come first

  // A released or unknown id, a path beside an id, and bytes that are no clip are refused.
  korsurtc_user_desc user{};
  user.video.clipId = clip;
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_add_user("shared", &user, nullptr));
  int other = 0;
  ASSERT_EQ(0, korsurtc_clip_from_bytes(bytes.data(), bytes.size(), "again.y4m", &other));
  // The new id is valid, so the path beside it is the sole reason for the refusal. The status is
  // not the one a missing file gets, as the combination itself is refused.
  user.video.clipId = other;
  user.video.y4mPath = "elsewhere.y4m";
  EXPECT_EQ(KORSURTC_ERR_INVALID_ARGUMENT, korsurtc_add_user("shared", &user, nullptr));
  // No file is involved: the name passed in serves to identify the clip in the error text.
  EXPECT_EQ(KORSURTC_ERR_CLIP_CORRUPT, korsurtc_clip_from_bytes("GIF89a", 6, "x.y4m", &other));
  EXPECT_NE(std::string::npos, std::string(korsurtc_last_error()).find("x.y4m"));
}

TEST_F(EngineTest, AClipCanBeTheEnginesCamera) {
  std::vector<Picture> pictures;
  // The empty colour argument omits the C field, and the clip must still be read as 4:2:0.
  const ScopedFile file("camera.y4m", clipBytes(32, 16, 4, &pictures, ""));
  const std::string& path = file.path();
  TestEngine& e = newEngine();
  e.startCall("camera");
  ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, 1, kWait));
  korsurtc_source_desc camera{};
  camera.y4mPath = path.c_str();
  camera.frameIntervalUs = 2000;
  ASSERT_EQ(0, korsurtc_set_camera(e.id, &camera));
  // Counted after the switch, so ten more frames follow it even if a few of them still show the
  // earlier picture.
  const int before = e.factory.frameCount(LOCAL_VIEW);
  ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, before + 10, kWait));

  // From the first clip frame on, every local frame is the clip's, in order.
  const std::vector<FrameRecord> frames = e.factory.renderers(LOCAL_VIEW).at(0).frames;
  // The width tells clip frames from the pattern shown before. If no frame is 32 wide, `first`
  // ends at the size and the assertion below fails.
  size_t first = 0;
  while (first < frames.size() && frames[first].width != 32) ++first;
  // At least six clip frames must remain, more than the four that expectLoop needs for a full
  // round.
  ASSERT_LT(first + 5, frames.size());
  expectLoop(std::vector<FrameRecord>(frames.begin() + static_cast<long>(first), frames.end()),
             pictures);
}

struct BadClip {
  const char* what;
  std::string bytes;  // empty: no file at all
  int status;
  const char* mentions;  // a word the error text must hold
};

std::vector<BadClip> badClips() {
  const std::string good = clipBytes(16, 8, 2, nullptr);
  const std::string header = "YUV4MPEG2 W16 H8 F30:1 C420jpeg\n";
  // A 16x8 frame takes 6 bytes for the marker line, 128 for luma and 64 for both chroma planes:
  // 198, of which 192 are samples.
  const size_t frameBytes = 6 + 16 * 8 + 2 * 8 * 4;
  // The unsupported formats carry payloads of their own true size (256 bytes for 4:2:2, 384 for 10
  // bits, 128 for monochrome), so the format and not a short file causes the refusal. The "empty
  // file" entry holds one space, because empty bytes mean that no file is written.
  return {
      {"payload cut short", good.substr(0, good.size() - 10), KORSURTC_ERR_CLIP_TRUNCATED,
       "truncated"},
      {"marker cut short", good + "FRA", KORSURTC_ERR_CLIP_TRUNCATED, "FRAME"},
      {"marker line unended", good + "FRAME Ixx", KORSURTC_ERR_CLIP_TRUNCATED, "FRAME"},
      {"wrong marker",
       good.substr(0, header.size() + frameBytes) + "FRAMX\n" + std::string(192, 'x'),
       KORSURTC_ERR_CLIP_CORRUPT, "FRAME"},
      {"garbage between frames",
       good.substr(0, header.size() + frameBytes) + "junk" +
           good.substr(header.size() + frameBytes),
       KORSURTC_ERR_CLIP_CORRUPT, "FRAME"},
      {"not a clip", "RIFF\x10\x00\x00\x00WAVEfmt ", KORSURTC_ERR_CLIP_CORRUPT, "signature"},
      {"4:2:2", "YUV4MPEG2 W16 H8 C422\nFRAME\n" + std::string(256, 'a'),
       KORSURTC_ERR_CLIP_UNSUPPORTED, "C422"},
      {"10 bits", "YUV4MPEG2 W16 H8 C420p10\nFRAME\n" + std::string(384, 'a'),
       KORSURTC_ERR_CLIP_UNSUPPORTED, "C420p10"},
      {"monochrome", "YUV4MPEG2 W16 H8 Cmono\nFRAME\n" + std::string(128, 'a'),
       KORSURTC_ERR_CLIP_UNSUPPORTED, "Cmono"},
      {"no width", "YUV4MPEG2 H8\nFRAME\n" + std::string(192, 'a'), KORSURTC_ERR_CLIP_CORRUPT, "W"},
      {"zero height", "YUV4MPEG2 W16 H0\nFRAME\n", KORSURTC_ERR_CLIP_CORRUPT, "H0"},
      {"bad rate", "YUV4MPEG2 W16 H8 F30:0\nFRAME\n" + std::string(192, 'a'),
       KORSURTC_ERR_CLIP_CORRUPT, "F30:0"},
      {"too large", "YUV4MPEG2 W100000 H8\n", KORSURTC_ERR_CLIP_UNSUPPORTED, "W100000"},
      {"unknown field", "YUV4MPEG2 W16 H8 Q9\n", KORSURTC_ERR_CLIP_CORRUPT, "Q9"},
      {"header unended", "YUV4MPEG2 W16 H8 F30:1", KORSURTC_ERR_CLIP_CORRUPT, "header"},
      {"header only", header, KORSURTC_ERR_CLIP_TRUNCATED, "no frame"},
      {"empty file", std::string("\0", 1).substr(0, 0) + " ", KORSURTC_ERR_CLIP_CORRUPT,
       "signature"},
      {"missing file", "", KORSURTC_ERR_CLIP_UNREADABLE, "open"},
  };
}

// Each bad clip goes through all three ways of naming a file, as user video, engine camera and
// default camera, and must get the same status from each.
TEST_F(EngineTest, BadClipsAreRefusedWithAClearError) {
  TestEngine& e = newEngine();
  e.startCall("bad");
  ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, 1, kWait));
  int index = 0;
  for (const BadClip& clip : badClips()) {
    SCOPED_TRACE(clip.what);
    // A separate name per clip means that an error text left over from the previous clip cannot
    // satisfy the search for this path.
    const std::string name = "bad" + std::to_string(index++) + ".y4m";
    const ScopedFile file(name, clip.bytes);
    const std::string& path = file.path();
    korsurtc_user_desc user{};
    user.video.y4mPath = path.c_str();
    EXPECT_EQ(clip.status, korsurtc_add_user("bad", &user, nullptr));
    // Copied at once, before the camera calls below fail and can replace the text.
    const std::string error = korsurtc_last_error();
    EXPECT_NE(std::string::npos, error.find(path)) << error;
    EXPECT_NE(std::string::npos, error.find(clip.mentions)) << error;

    korsurtc_source_desc camera{};
    camera.y4mPath = path.c_str();
    EXPECT_EQ(clip.status, korsurtc_set_camera(e.id, &camera));
    EXPECT_EQ(clip.status, korsurtc_set_default_camera(&camera));
  }
  // A refused user must not stay behind half added.
  EXPECT_EQ(0, counts().users);
  // The camera kept its picture through all of it.
  const int before = e.factory.frameCount(LOCAL_VIEW);
  // Waiting for two further frames makes the last one recent enough to show what the camera
  // delivers after the refusals.
  ASSERT_TRUE(e.factory.waitFrames(LOCAL_VIEW, before + 2, kWait));
  unsigned char yuv[3];
  korsurtc_pattern_yuv(1, yuv);
  EXPECT_EQ(yuv[0], e.factory.lastFrame(LOCAL_VIEW).background[0]);
}

}  // namespace
}  // namespace enginetest
