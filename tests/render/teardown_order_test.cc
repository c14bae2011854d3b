// The renderer's destructor, step by step as the engine and the host see it: the held frames
// go back first (local, then remote), then the program is deleted in its own context, then
// the 3D context ends and the stored render contexts are freed (remote, then local).
//
// The frees of the renderer's own objects are seen through this program's operator delete,
// which is why this test is a program of its own.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "render_fixture.h"

namespace {

// Blocks whose free is timed, and the tick at which each was freed (0: not yet).
constexpr int kWatched = 3;
std::atomic<const void*> gWatched[kWatched];
std::atomic<int> gFreedAt[kWatched];
std::atomic<int> gTick{0};

void NoteFree(void* block) {
  if (block == nullptr) return;
  for (int i = 0; i < kWatched; ++i) {
    if (gWatched[i].load() == block) {
      gFreedAt[i].store(++gTick);
      gWatched[i].store(nullptr);
    }
  }
}

}  // namespace

// Every plain form of new and delete, so that no allocation of this program (nor of a library
// it loads) pairs one of these with a form of the runtime's.
namespace {
void* Allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* AllocateOrThrow(std::size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void Free(void* block) noexcept {
  NoteFree(block);
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }

namespace wf_test {
namespace {

korsu::media::VideoRenderContext ContextFor(void* view) {
  korsu::media::VideoRenderContext context = {};
  context.view = view;
  return context;
}

class TeardownOrderTest : public RenderTest {};

TEST_F(TeardownOrderTest, HeldFramesThenProgramThen3DContextThenRenderContexts) {
  renderer_->SetRenderContext(LOCAL_STREAM, ContextFor(reinterpret_cast<void*>(-1)));
  renderer_->SetRenderContext(REMOTE_STREAM, ContextFor(reinterpret_cast<void*>(-2)));
  renderer_->SetPositionSize(640, 480, 1.0f);
  const PP_Resource context = host_->BoundContext(instance_);
  ASSERT_NE(context, 0);

  // One held frame per stream, each with counters of its own so that its release is told.
  struct Release {
    int tick = 0;
    size_t deletedPrograms = 0;
    bool contextLive = false;
  };
  Release local, remote;
  auto note = [this, context](Release& release) {
    release.tick = ++gTick;
    release.deletedPrograms = Calls("DeleteProgram").size();
    const std::vector<PP_Resource> live = host_->LiveContexts();
    release.contextLive = std::find(live.begin(), live.end(), context) != live.end();
  };
  auto localCounters = std::make_shared<FrameCounters>();
  auto remoteCounters = std::make_shared<FrameCounters>();
  localCounters->onRelease = [&] { note(local); };
  remoteCounters->onRelease = [&] { note(remote); };
  TestFrame::Ptr localFrame = TestFrame::Make(64, 48, localCounters);
  TestFrame::Ptr remoteFrame = TestFrame::Make(64, 48, remoteCounters);
  ASSERT_EQ(Deliver(LOCAL_STREAM, *localFrame), 0);
  ASSERT_EQ(Deliver(REMOTE_STREAM, *remoteFrame), 0);
  Settle();
  ASSERT_EQ(localCounters->live(), 1);
  ASSERT_EQ(remoteCounters->live(), 1);

  const int kGraphics = 0, kRemoteContext = 1, kLocalContext = 2;
  gWatched[kGraphics] = VideoRendererTestPeer::GraphicsOf(*renderer_);
  gWatched[kRemoteContext] = VideoRendererTestPeer::RenderContextOf(*renderer_, REMOTE_STREAM);
  gWatched[kLocalContext] = VideoRendererTestPeer::RenderContextOf(*renderer_, LOCAL_STREAM);
  for (int i = 0; i < kWatched; ++i) {
    ASSERT_NE(gWatched[i].load(), nullptr);
  }
  host_->SetGlRecording(true);
  host_->ClearGlCalls();
  renderer_.reset();  // the last share, on the main thread

  EXPECT_EQ(localCounters->live(), 0);
  EXPECT_EQ(remoteCounters->live(), 0);
  ASSERT_GT(local.tick, 0);
  EXPECT_GT(remote.tick, local.tick) << "the local frame goes back before the remote one";
  EXPECT_EQ(local.deletedPrograms, 0u);
  EXPECT_EQ(remote.deletedPrograms, 0u) << "both frames go back before the program";
  EXPECT_TRUE(local.contextLive);
  EXPECT_TRUE(remote.contextLive);
  const std::vector<wfhost::GlCall> deleted = Calls("DeleteProgram");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].context, context) << "the program is deleted in its own context";

  EXPECT_GT(gFreedAt[kGraphics].load(), remote.tick) << "the 3D context ends after the frames";
  EXPECT_GT(gFreedAt[kRemoteContext].load(), gFreedAt[kGraphics].load())
      << "the render contexts are freed after the 3D context";
  EXPECT_GT(gFreedAt[kLocalContext].load(), gFreedAt[kRemoteContext].load())
      << "the remote render context is freed before the local one";
}

}  // namespace
}  // namespace wf_test
