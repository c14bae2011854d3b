// The small value languages of the command line: sizes ("640x480"), numbers, and the
// "key=value,key=value" specs of --element, --user and --camera.
//
// Threads: pure functions, any thread.
#ifndef WFHOST_TOOLS_SPECS_H_
#define WFHOST_TOOLS_SPECS_H_

#include <string>

#include "options.h"

namespace wfhost_tool {

// Each parser answers an empty string on success, otherwise the reason (no option name).
std::string ParseSize(const std::string& text, int* width, int* height);
std::string ParseScale(const std::string& text, float* scale);
// Whether an element of this size and scale fits the host's largest context; the error says
// the size in device pixels and the limit.
std::string CheckDeviceSize(int width, int height, float scale);
std::string ParseSeconds(const std::string& text, double* seconds);

// Specs: comma-separated items, each "key=value" or, for a yes/no key, the bare key. An empty
// desc keeps every field as it is. Unknown keys are errors.
std::string ParseElementSpec(const std::string& desc, ElementOptions* element);
std::string ParseUserSpec(const std::string& desc, UserOptions* user);
std::string ParseSourceSpec(const std::string& desc, SourceOptions* source);

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_SPECS_H_
