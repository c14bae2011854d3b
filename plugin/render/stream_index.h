// The renderer's two streams. Only these two values occur.
#ifndef WF_PLUGIN_RENDER_STREAM_INDEX_H_
#define WF_PLUGIN_RENDER_STREAM_INDEX_H_

#include <cstddef>
#include <cstdint>

namespace corvale {

enum class StreamIndex : int32_t {
  kLocal = 0,   // the local camera, shown in the lower half
  kRemote = 1,  // every remote user, shown in the upper half
};
constexpr StreamIndex LOCAL_STREAM = StreamIndex::kLocal;
constexpr StreamIndex REMOTE_STREAM = StreamIndex::kRemote;
constexpr std::size_t kStreamCount = 2;

// The stream's place in an array of kStreamCount.
constexpr std::size_t IndexOf(StreamIndex stream) { return static_cast<std::size_t>(stream); }

// "local" or "remote", as console lines name the stream.
constexpr const char* StreamName(StreamIndex stream) {
  return stream == StreamIndex::kLocal ? "local" : "remote";
}

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_STREAM_INDEX_H_
