/*
 * Delivery events are added up in a map keyed by engine, stream and uid, and streamStats() reads
 * back one entry or a sum. The writers update under the mutex and call notifyChange() after
 * releasing it, so a woken waiter can read the new totals straight away.
 */
#include "stream_stats.h"

#include <map>
#include <mutex>
#include <tuple>

#include "changes.h"

namespace korsurtc {

namespace {

using Key = std::tuple<int, int, unsigned>;

struct Entry {
  korsurtc_stream_stats stats{};
  // Stays 0 for an entry that has seen only drops or created renderers.
  unsigned long long sequence = 0;  // of the latest delivery, to find the latest over uids
};

struct StatsState {
  std::mutex mutex;
  std::map<Key, Entry> entries;
  unsigned long long sequence = 0;
};

StatsState& state() {
  static StatsState* instance = new StatsState();  // never destroyed: threads may outlive statics
  return *instance;
}

// Local entries are filed under uid 0 whatever uid is passed, so writers and readers can't miss
// each other.
Key keyOf(int engine, int stream, unsigned uid) {
  return Key(engine, stream, stream == KORSURTC_STREAM_LOCAL ? 0u : uid);
}

}  // namespace

void statDelivered(int engine, int stream, unsigned uid, int result, int width, int height,
                   int rotation, bool mirrored) {
  {
    StatsState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Indexing creates a zeroed entry on first use, so streams need no registration.
    Entry& entry = s.entries[keyOf(engine, stream, uid)];
    ++entry.stats.delivered;
    // Refused frames count as delivered too: 10 deliveries with 2 negative results give delivered
    // 10 and refused 2.
    if (result < 0) ++entry.stats.refused;
    entry.stats.lastWidth = width;
    entry.stats.lastHeight = height;
    entry.stats.lastRotation = rotation;
    entry.stats.lastMirrored = mirrored ? 1 : 0;
    entry.sequence = ++s.sequence;
  }
  notifyChange();
}

void statDropped(int engine, int stream, unsigned uid) {
  {
    StatsState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.entries[keyOf(engine, stream, uid)].stats.dropped;
  }
  notifyChange();
}

void statRendererCreated(int engine, int stream, unsigned uid) {
  {
    StatsState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.entries[keyOf(engine, stream, uid)].stats.renderersCreated;
  }
  notifyChange();
}

korsurtc_stream_stats streamStats(int engine, int stream, unsigned uid) {
  StatsState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (stream == KORSURTC_STREAM_LOCAL || uid != 0) {
    // Looked up with find() so that asking about an unknown stream answers zeros without adding an
    // entry.
    auto it = s.entries.find(keyOf(engine, stream, uid));
    return it == s.entries.end() ? korsurtc_stream_stats{} : it->second.stats;
  }
  korsurtc_stream_stats sum{};
  unsigned long long latest = 0;
  for (const auto& item : s.entries) {
    if (std::get<0>(item.first) != engine || std::get<1>(item.first) != KORSURTC_STREAM_REMOTE) {
      continue;
    }
    const korsurtc_stream_stats& one = item.second.stats;
    sum.delivered += one.delivered;
    sum.refused += one.refused;
    sum.dropped += one.dropped;
    sum.renderersCreated += one.renderersCreated;
    // Delivery numbers start at 1, so an entry without deliveries never supplies the last* fields.
    // With uid 7 at sequence 4 and uid 9 at sequence 6, the size comes from uid 9.
    if (item.second.sequence > latest) {
      latest = item.second.sequence;
      sum.lastWidth = one.lastWidth;
      sum.lastHeight = one.lastHeight;
      sum.lastRotation = one.lastRotation;
      sum.lastMirrored = one.lastMirrored;
    }
  }
  return sum;
}

void clearStreamStats() {
  StatsState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The sequence runs on, which is harmless because the numbers are only compared with each other.
  s.entries.clear();
}

}  // namespace korsurtc
