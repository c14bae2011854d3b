// Text from a page or a module on its way to a terminal. Control characters in it would be
// obeyed by the terminal (ESC sequences retitle or clear it, move the cursor, rewrite what is
// shown), so they are shown as escapes instead: C0 controls and DEL as \xNN, C1 controls
// (U+0080 to U+009F) as \u0080..\u009f, and the bidi controls and separators that would show a
// line reordered or broken (U+202E, U+2066, U+2028, ...) as \u202e and so on. A tab is kept.
// Everything else is left as it is.
//
// Threads: a pure function, any thread.
#ifndef WFHOST_TERMINAL_TEXT_H_
#define WFHOST_TERMINAL_TEXT_H_

#include <string>
#include <string_view>

namespace wfhost {

std::string TerminalText(std::string_view text);

}  // namespace wfhost

#endif  // WFHOST_TERMINAL_TEXT_H_
