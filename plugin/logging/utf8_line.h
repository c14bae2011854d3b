// A console line as valid UTF-8. The browser takes string vars as UTF-8 text only and makes
// null of anything else, so a line holding bytes of a page string that are not UTF-8, or a
// character cut in two at the line limit, would reach the console as "null" and be lost.
#ifndef WF_PLUGIN_LOGGING_UTF8_LINE_H_
#define WF_PLUGIN_LOGGING_UTF8_LINE_H_

#include <cstddef>
#include <string>

namespace corvale {

// The bytes with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed
// subpart, as browsers decode), never longer than maxBytes: nothing is appended that would
// pass the limit, so the line ends at a character boundary. When `cutOff` says the text was
// already cut at its end, an incomplete last character is dropped rather than replaced.
// Any thread; allocates only the returned string.
std::string ValidUtf8Line(const char* bytes, std::size_t length, std::size_t maxBytes, bool cutOff);

// The same line written into `out` (room for maxBytes bytes; no terminator is added), for
// callers that must not allocate. Answers the number of bytes written.
std::size_t WriteValidUtf8Line(const char* bytes, std::size_t length, char* out,
                               std::size_t maxBytes, bool cutOff);

}  // namespace corvale

#endif  // WF_PLUGIN_LOGGING_UTF8_LINE_H_
