// Per-engine, per-stream delivery totals, for the control interface's stats and waits.
#ifndef KORSURTC_SRC_STREAM_STATS_H_
#define KORSURTC_SRC_STREAM_STATS_H_

#include <korsurtc/control.h>

namespace korsurtc {

// Any thread; one mutex. uid is 0 for the local stream.
void statDelivered(int engine, int stream, unsigned uid, int result, int width, int height,
                   int rotation, bool mirrored);
void statDropped(int engine, int stream, unsigned uid);
void statRendererCreated(int engine, int stream, unsigned uid);

// For KORSURTC_STREAM_REMOTE with uid 0: the sum over every remote uid (last* of the latest).
korsurtc_stream_stats streamStats(int engine, int stream, unsigned uid);

// Drops every total (the control interface does so when no engine is alive).
void clearStreamStats();

}  // namespace korsurtc

#endif  // KORSURTC_SRC_STREAM_STATS_H_
