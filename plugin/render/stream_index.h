// The renderer's two streams. Only these two values occur.
#ifndef WF_PLUGIN_RENDER_STREAM_INDEX_H_
#define WF_PLUGIN_RENDER_STREAM_INDEX_H_

#include <cstdint>

namespace corvale {

typedef int32_t StreamIndex;
constexpr StreamIndex LOCAL_STREAM = 0;   // the local camera, shown in the lower half
constexpr StreamIndex REMOTE_STREAM = 1;  // every remote user, shown in the upper half

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_STREAM_INDEX_H_
