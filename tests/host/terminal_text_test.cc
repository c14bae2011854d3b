// Page text on its way to a terminal: every control a terminal would obey is shown as an escape.
#include "wfhost/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalTextTest, ControlsAreShownNotObeyed) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text, UTF-8 \xc3\xa9 and \xe2\x82\xac",
       "plain text, UTF-8 \xc3\xa9 and \xe2\x82\xac"},
      {"tab\tkept", "tab\tkept"},
      {"\x1b]0;retitled\x07\x1b[2J", "\\x1b]0;retitled\\x07\\x1b[2J"},  // retitle, bell, clear
      {"line\nforged", "line\\x0aforged"},
      {"over\rwritten", "over\\x0dwritten"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"csi\xc2\x9b"
       "2J",
       "csi\\u009b2J"},  // U+009B, the one-byte CSI of 8-bit terminals
      {"\xc2\x80 and \xc2\x9f", "\\u0080 and \\u009f"},
      {"\xc2\xa0 is no control", "\xc2\xa0 is no control"},  // U+00A0 stays
      {"cut \xc2", "cut \xc2"},
      // Bidi controls: U+202E would show "gpj.exe" for "exe.jpg"; marks, isolates, separators.
      {"file\xe2\x80\xaegpj.exe", "file\\u202egpj.exe"},
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202a\\u202b\\u202c\\u202d"},
      {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
      {"\xe2\x81\xa6\xe2\x81\xa9", "\\u2066\\u2069"},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029"},
      {"\xe2\x80\x94 \xe2\x81\xb0", "\xe2\x80\x94 \xe2\x81\xb0"},  // a dash and U+2070 stay
      {"cut \xe2\x80", "cut \xe2\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(wfhost::TerminalText(c.text), c.shown) << c.shown;
}

}  // namespace
