// Scalar types and view markers shared by the engine's interfaces.
#ifndef WF_PLUGIN_ENGINE_RTC_TYPES_H_
#define WF_PLUGIN_ENGINE_RTC_TYPES_H_

#include <cstdint>

namespace korsu {
namespace rtc {

typedef unsigned int uid_t;   // 32-bit user id
typedef void* view_t;         // pointer-sized opaque view handle

static_assert(sizeof(uid_t) == 4, "user ids are 32-bit");

}  // namespace rtc
}  // namespace korsu

#endif  // WF_PLUGIN_ENGINE_RTC_TYPES_H_
