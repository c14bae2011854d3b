// PNG files read back, and the colour that covers most of a band of rows.
#ifndef WF_TESTS_HOSTCMD_PNG_READER_H_
#define WF_TESTS_HOSTCMD_PNG_READER_H_

#include <optional>
#include <string>

#include "wfhost/picture.h"

namespace hostcmd {

// The file as RGBA, top row first; nullopt when it is not a readable PNG.
std::optional<wfhost::Picture> ReadPng(const std::string& path);

// The most frequent colour of rows [top, bottom), ignoring near-black pixels (the letterbox
// bars), as the mean of the pixels within 8 of it per channel. nullopt when every pixel is
// near black.
std::optional<wfhost::Rgba> DominantColour(const wfhost::Picture& picture, int top, int bottom);

}  // namespace hostcmd

#endif  // WF_TESTS_HOSTCMD_PNG_READER_H_
