// The module's one view of the engine library. It includes the engine's declarations (ours in
// this folder, or the vendor's own header when the build names one, WRENFEATHER_ENGINE_HEADER)
// and adds the module's own names for what the engine's interface leaves to each header: the
// interface ids, the view markers, the length of device texts, the plane numbers, and the
// types of the arguments the module does not read. Each is defined from the interface's
// values or derived from the declarations, so any header that declares what the interface
// gives builds the module.
//
// The module names every engine type as corvale::engine::X, whichever of korsu::rtc and
// korsu::media a header declares it in. The two exports stay global C functions.
#ifndef WF_ENGINE_ADAPTER_H_
#define WF_ENGINE_ADAPTER_H_

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#if defined(WF_ENGINE_VENDOR_HEADER)
// On a system include path, so that its own warnings never fail our build.
#include WF_ENGINE_VENDOR_HEADER
#else
#include "engine/rtc_engine.h"
#endif

// A header may leave one of the two namespaces empty; the using-directives need both.
namespace korsu {
namespace rtc {}
namespace media {}
}  // namespace korsu

namespace corvale {
namespace engine {

using namespace korsu::rtc;
using namespace korsu::media;

namespace detail {
template <typename Operation>
struct Parameters;
template <typename Class, typename Result, typename... Arguments>
struct Parameters<Result (Class::*)(Arguments...)> {
  using Types = std::tuple<Arguments...>;
};
}  // namespace detail

// The type of argument Index of the engine operation Operation, as the header declares it.
template <auto Operation, std::size_t Index>
using Parameter =
    std::tuple_element_t<Index, typename detail::Parameters<decltype(Operation)>::Types>;

// The unsigned 32-bit user id and the pointer-sized view handle, as RenderCanvas holds them.
using Uid = decltype(RenderCanvas::uid);
using View = decltype(RenderCanvas::view);
static_assert(std::is_integral<Uid>::value && std::is_unsigned<Uid>::value && sizeof(Uid) == 4,
              "user ids are unsigned 32-bit");
static_assert(sizeof(View) == sizeof(void*), "view handles are pointer-sized");

// The engine object a render context names, told the size of the stream's area.
using SizeObserver = std::remove_pointer_t<decltype(VideoRenderContext::sizeObserver)>;

// acquireInterface's ids.
using InterfaceId = Parameter<&IRtcEngine::acquireInterface, 0>;
constexpr InterfaceId AUDIO_DEVICE_CONTROL_ID = static_cast<InterfaceId>(1);
constexpr InterfaceId VIDEO_DEVICE_CONTROL_ID = static_cast<InterfaceId>(2);
constexpr InterfaceId MEDIA_ENGINE_ID = static_cast<InterfaceId>(4);

// Bytes of each buffer a device text is read from or written to, its NUL included.
constexpr std::size_t DEVICE_TEXT_SIZE = 512;

// Plane numbers of IVideoFrame's buffer and stride.
enum Plane : int { PLANE_Y = 0, PLANE_U = 1, PLANE_V = 2 };

// The types of the event arguments the interface leaves open: the words the module receives and
// does not read (or passes on to the page only), and the constness of the volume array.
using Handler = IRtcEngineEventHandler;
using VolumeInfoArray = Parameter<&Handler::onAudioVolumeIndication, 0>;
using JoinedWord = Parameter<&Handler::onChannelJoined, 2>;
using RejoinedWord = Parameter<&Handler::onChannelRejoined, 2>;
using LeaveChannelStats = Parameter<&Handler::onLeaveChannel, 0>;
using FirstLocalVideoWord = Parameter<&Handler::onFirstLocalVideoFrame, 2>;
using RemoteDecodedWord = Parameter<&Handler::onFirstRemoteVideoDecoded, 3>;
using SizeChangedWord = Parameter<&Handler::onVideoSizeChanged, 3>;
using FirstRemoteVideoWord = Parameter<&Handler::onFirstRemoteVideoFrame, 3>;
using UserJoinedWord = Parameter<&Handler::onUserJoined, 1>;
using UserOfflineWord = Parameter<&Handler::onUserOffline, 1>;
using DataChannelWord0 = Parameter<&Handler::onDataChannelError, 0>;
using DataChannelWord1 = Parameter<&Handler::onDataChannelError, 1>;
using DataChannelWord3 = Parameter<&Handler::onDataChannelError, 3>;
using DataChannelWord4 = Parameter<&Handler::onDataChannelError, 4>;
using FirstLocalAudioWord = Parameter<&Handler::onFirstLocalAudioFrame, 0>;
using FirstRemoteAudioWord = Parameter<&Handler::onFirstRemoteAudioFrame, 1>;
// createRenderInstance's context, by reference (const or not, as the header says).
using RenderContextRef = Parameter<&IExternalVideoRenderFactory::createRenderInstance, 0>;

// A view marker's handle: the pointer-sized value with the given bits.
inline View ViewMarker(std::intptr_t value) { return reinterpret_cast<View>(value); }

}  // namespace engine
}  // namespace corvale

// The two view markers the module binds streams to: LOCAL_VIEW -1 (all bits set), REMOTE_VIEW -2.
// A header that defines them itself keeps its own (the adapter test checks that they agree).
#ifndef LOCAL_VIEW
#define LOCAL_VIEW (::corvale::engine::ViewMarker(-1))
#endif
#ifndef REMOTE_VIEW
#define REMOTE_VIEW (::corvale::engine::ViewMarker(-2))
#endif

#endif  // WF_ENGINE_ADAPTER_H_
