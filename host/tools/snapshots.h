// Pictures of the plugin area written as PNG files: the names, and reading the presented picture
// back from an element.
//
// Threads: main thread (reading pictures back is a GL operation).
#ifndef WFHOST_TOOLS_SNAPSHOTS_H_
#define WFHOST_TOOLS_SNAPSHOTS_H_

#include <optional>
#include <string>

#include "ppapi/c/pp_types.h"

namespace wfhost {
class Host;
}

namespace wfhost_tool {

// The file of element `element` (1-based) of `count`, at time `at` (none: the final picture):
// "demo.png", then "demo-2.png" for the second element, "demo-1.5s.png" / "demo-2-1.5s.png"
// for a snapshot. The suffix goes before a ".png" ending, else at the end.
std::string PicturePath(const std::string& base, int element, int count, std::optional<double> at);

// An absolute form of the path (the current folder put before a relative one).
std::string AbsolutePath(const std::string& path);

// Whether the final picture can be written to `path`, checked before the run: a name with an
// extension other than .png, a folder, or a file that cannot be opened for writing gives the
// reason. Leaves the file system as it was.
std::string CheckPicturePath(const std::string& path);

// Reads the element's presented picture and writes it. Answers an empty string on success,
// otherwise why nothing was written. On success *size is set to "WxH".
std::string WritePicture(wfhost::Host* host, PP_Instance instance, const std::string& path,
                         std::string* size);

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_SNAPSHOTS_H_
