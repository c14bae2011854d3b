// The renderer's two streams. Only these two values occur.
#ifndef WF_PLUGIN_RENDER_STREAM_INDEX_H_
#define WF_PLUGIN_RENDER_STREAM_INDEX_H_

#include <cstddef>
#include <cstdint>

namespace corvale {

// An int32 as the engine boundary and the posted callbacks carry it; no int converts to it
// without a cast.
enum StreamIndex : int32_t {
  LOCAL_STREAM = 0,   // the local camera, shown in the lower half
  REMOTE_STREAM = 1,  // every remote user, shown in the upper half
};
constexpr std::size_t kStreamCount = 2;

// The stream's place in an array of kStreamCount.
constexpr std::size_t IndexOf(StreamIndex stream) { return static_cast<std::size_t>(stream); }

// "local" or "remote", as console lines name the stream.
constexpr const char* StreamName(StreamIndex stream) {
  return stream == LOCAL_STREAM ? "local" : "remote";
}

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_STREAM_INDEX_H_
