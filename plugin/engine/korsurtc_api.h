// Export and import markers of the engine library KORSURTC.
#ifndef WF_PLUGIN_ENGINE_KORSURTC_API_H_
#define WF_PLUGIN_ENGINE_KORSURTC_API_H_

#if defined(_WIN32)
#if defined(KORSURTC_BUILDING_LIBRARY)
#define KORSURTC_API __declspec(dllexport)
#else
#define KORSURTC_API __declspec(dllimport)
#endif
#else
#define KORSURTC_API __attribute__((visibility("default")))
#endif

#endif  // WF_PLUGIN_ENGINE_KORSURTC_API_H_
