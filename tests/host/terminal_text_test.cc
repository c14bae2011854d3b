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
  };
  for (const Case& c : cases) EXPECT_EQ(wfhost::TerminalText(c.text), c.shown) << c.shown;
}

}  // namespace
