// How request values are read and how volumes cross between the page's scale (0.0 silent to
// 1.0 full) and the engine's (integers 0 to 255). Main thread.
#ifndef WF_PLUGIN_MESSAGING_PAGE_VALUES_H_
#define WF_PLUGIN_MESSAGING_PAGE_VALUES_H_

#include <string>

#include "ppapi/cpp/var.h"

namespace corvale {

// A string's UTF-8 text; any other type reads as the empty string.
std::string ReadString(const pp::Var& value);
// A double unchanged, an int32 converted exactly; any other type (a string included) reads
// as 0.0.
double ReadNumber(const pp::Var& value);

// Divided by 255.0, not clamped: the engine's -1 (no volume) reaches the page as -1/255.
double EngineVolumeToPage(int volume);
// Clamped to [0.0, 1.0], scaled by 255.0, rounded halves away from zero. A NaN counts as 0.
int PageVolumeToEngine(double volume);

}  // namespace corvale

#endif  // WF_PLUGIN_MESSAGING_PAGE_VALUES_H_
