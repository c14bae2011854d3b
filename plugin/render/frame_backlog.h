// FrameBacklog: the frame copies of one stream that wait for the main thread, oldest first.
//
// Each copy that DeliverFrame pushes below the bound gets one posted FrameDelivered, which
// takes the oldest waiting copy, so every delivered frame is taken over in order. A main
// thread that runs no callbacks for a while would let 1920 x 1080 copies pile up at about
// 90 MB per second per stream, and a 32-bit process would run out of address space within
// seconds; so at most kMaxWaiting copies wait. A push beyond that releases the oldest waiting
// copy and posts nothing: the callbacks already posted take the newest ones.
//
// An episode of releases starts with the first copy released and ends when the main thread
// has taken every waiting copy; Take reports its count once, so that one warning says so.
//
// Threads: Push on any thread (the engine's); Take and the destructor on the main thread.
// mutex_ guards the queue and the episode's counts; it is held only while they change: no
// frame is released, no callback made and no line written under it.
#ifndef WF_PLUGIN_RENDER_FRAME_BACKLOG_H_
#define WF_PLUGIN_RENDER_FRAME_BACKLOG_H_

#include <cstddef>
#include <cstdint>
#include <deque>

#include "render/delivered_frame.h"
#include "ppapi/cpp/lock.h"
#include "ppapi/cpp/thread_annotations.h"

namespace corvale {

class FrameBacklog {
 public:
  // Eight frames are 267 ms of video at 30 per second, far beyond the jitter of a main thread
  // that keeps up, and 24 MB at 1920 x 1080; after a longer stall only the newest frame is
  // drawn anyway.
  static constexpr std::size_t kMaxWaiting = 8;

  struct Pushed {
    bool post = false;       // post one FrameDelivered for the stream
    DeliveredFrame dropped;  // the oldest waiting copy, pushed out: ends with the record
  };
  struct Taken {
    DeliveredFrame frame;           // the oldest waiting copy, now the caller's; or null
    uint32_t releasedToReport = 0;  // copies released in this episode, once per episode
  };

  FrameBacklog() = default;
  FrameBacklog(const FrameBacklog&) = delete;
  FrameBacklog& operator=(const FrameBacklog&) = delete;
  ~FrameBacklog() = default;  // the copies still waiting end with it

  // Any thread: the copy waits, owned here.
  Pushed Push(DeliveredFrame copy);
  // Main thread.
  Taken Take();
  // Main thread: every waiting copy goes back (the renderer's end).
  void ReleaseAll();

 private:
  pp::Lock mutex_;
  std::deque<DeliveredFrame> waiting_ WF_GUARDED_BY(mutex_);  // owned copies, oldest first
  uint32_t released_ WF_GUARDED_BY(mutex_) = 0;               // in this episode
  bool reported_ WF_GUARDED_BY(mutex_) = false;               // this episode's count was taken
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_FRAME_BACKLOG_H_
