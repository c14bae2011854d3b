// Export and import markers of the engine library KORSURTC.
#ifndef WF_ENGINE_KORSURTC_API_H_
#define WF_ENGINE_KORSURTC_API_H_

#if defined(WF_ENGINE_VENDOR_HEADER)
// Built with the engine vendor's own header (WRENFEATHER_ENGINE_HEADER, see docs/windows-build.md):
// it declares everything of this file.
#include WF_ENGINE_VENDOR_HEADER
#else

#if defined(_WIN32)
#if defined(KORSURTC_BUILDING_LIBRARY)
// The library's .def exports the two functions at their ordinals, without names.
#define KORSURTC_API
#else
#define KORSURTC_API __declspec(dllimport)
#endif
#else
#define KORSURTC_API __attribute__((visibility("default")))
#endif

#endif  // WF_ENGINE_VENDOR_HEADER

#endif  // WF_ENGINE_KORSURTC_API_H_
