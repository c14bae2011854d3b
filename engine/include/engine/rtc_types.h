// Scalar types and view markers shared by the engine's interfaces, and the one ABI switch.
//
// The engine is a 32-bit Windows library built with the Microsoft toolchain, so on Windows every
// interface in these headers must have the Microsoft C++ ABI's layout whatever compiler builds
// the module: thiscall (this in ECX, the callee pops), results up to 8 bytes in EDX:EAX, one
// vtable slot per declared operation in declaration order. GCC and clang targeting mingw-w64
// agree on all of it but one point: they give a virtual destructor two slots where the Microsoft
// ABI gives one. So the interfaces declare no virtual destructor, except the event handler, which
// keeps that one slot with a placeholder under WF_ENGINE_ITANIUM_ABI_ON_WINDOWS (event_handler.h).
// No interface overloads a virtual operation either: the Microsoft ABI groups overloads in one
// place of the table. tests/windows/vtable_offsets_test.cc checks every slot offset the module
// relies on. On Linux the layout is the platform's own, as the engine library is built there.
#ifndef WF_ENGINE_RTC_TYPES_H_
#define WF_ENGINE_RTC_TYPES_H_

#if defined(WF_ENGINE_VENDOR_HEADER)
// Built with the engine vendor's own header (WRENFEATHER_ENGINE_HEADER, see docs/windows-build.md):
// it declares everything of this file.
#include WF_ENGINE_VENDOR_HEADER
#else

#include <cstdint>

// Windows with a compiler in the Itanium C++ ABI (mingw-w64 GCC, or clang targeting mingw).
#if defined(_WIN32) && !defined(_MSC_VER)
#define WF_ENGINE_ITANIUM_ABI_ON_WINDOWS 1
#else
#define WF_ENGINE_ITANIUM_ABI_ON_WINDOWS 0
#endif

namespace korsu {
namespace rtc {

typedef unsigned int uid_t;  // 32-bit user id
typedef void* view_t;        // pointer-sized opaque view handle

static_assert(sizeof(uid_t) == 4, "user ids are 32-bit");

}  // namespace rtc
}  // namespace korsu

#endif  // WF_ENGINE_VENDOR_HEADER

#endif  // WF_ENGINE_RTC_TYPES_H_
