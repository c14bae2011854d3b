/*
 * Formats the host's output and, on a terminal, keeps the progress text below it. Callers from
 * different threads meet at mutex_, which guards status_, the text now standing on the status
 * line. Progress sets status_, EndProgress clears it, and WriteLine reads it to decide whether new
 * output must erase the status line and redraw it underneath.
 */
#include "console_printer.h"

#include <cstdlib>
#include <cstring>

#include "platform.h"
#include "wfhost/terminal_text.h"

namespace wfhost_tool {
namespace {

constexpr char kReset[] = "\033[0m";
const std::string kClearLine = "\r\033[K";

const char* LevelColour(PP_LogLevel level) {
  switch (level) {
    case PP_LOGLEVEL_ERROR:
      return "\033[1;31m";  // bold red
    case PP_LOGLEVEL_WARNING:
      return "\033[33m";  // yellow
    case PP_LOGLEVEL_TIP:
      return "\033[36m";  // cyan
    case PP_LOGLEVEL_LOG:
    default:
      return "\033[2m";  // dim
  }
}

// A status line longer than the terminal wraps, and \r would then rewrite only its last row.
std::string FitToTerminal(std::FILE* out, const std::string& text) {
  const int width = TerminalColumns(out);
  if (width < 2) return text;
  // One column stays free: a width of 80 keeps at most 79 bytes. A width of 1 would leave nothing,
  // hence the uncut return above.
  const size_t columns = static_cast<size_t>(width) - 1;
  return text.size() <= columns ? text : text.substr(0, columns);
}

}  // namespace

bool UseColour(ColourMode mode, bool terminal) {
  // An explicit mode wins over both the stream and the environment.
  if (mode != ColourMode::kAuto) return mode == ColourMode::kAlways;
  if (!terminal) return false;
  const char* no_colour = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  if (no_colour && *no_colour) return false;
  const char* term = std::getenv("TERM");
  return !(term && std::strcmp(term, "dumb") == 0);
}

ConsolePrinter::ConsolePrinter(std::FILE* out, bool terminal, ColourMode colour)
    : out_(out),
      terminal_(terminal),
      colour_(UseColour(colour, terminal)),
      writer_(FileDescriptor(out)) {}

void ConsolePrinter::ConsoleLine(const wfhost::ConsoleEntry& entry) {
  std::string line;
  const char* tag = wfhost::LevelTag(entry.level);
  if (colour_) {
    line = std::string(LevelColour(entry.level)) + tag + kReset;
  } else {
    line = tag;
  }
  // Lines the host writes itself for an element carry their source ("wfhost").
  if (!entry.source.empty()) line += " (" + wfhost::TerminalText(entry.source) + ")";
  line += ' ';
  line += wfhost::TerminalText(entry.text);  // page text reaches the terminal shown, not obeyed
  std::lock_guard<std::mutex> lock(mutex_);
  WriteLine(line);
}

void ConsolePrinter::Note(const std::string& raw) {
  // Converted before the colour codes are added, so the conversion never touches the host's own
  // escapes.
  const std::string text = wfhost::TerminalText(raw);
  const std::string line = colour_ ? std::string("\033[1;34m--\033[0m ") + text : "-- " + text;
  std::lock_guard<std::mutex> lock(mutex_);
  WriteLine(line);
}

void ConsolePrinter::Error(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (terminal_ && !status_.empty()) writer_.Write(kClearLine);
  std::fprintf(stderr, "wrenfeather-host: %s\n", wfhost::TerminalText(text).c_str());
  std::fflush(stderr);
  if (terminal_ && !status_.empty()) writer_.Write(status_);
}

void ConsolePrinter::Plain(const std::string& text) {
  const std::string line = wfhost::TerminalText(text);
  std::lock_guard<std::mutex> lock(mutex_);
  WriteLine(line);
}

void ConsolePrinter::Progress(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!terminal_) {
    writer_.Write(text + '\n');
  } else {
    status_ = FitToTerminal(out_, text);
    writer_.Write(kClearLine + status_);
  }
}

// Clearing status_ makes later lines take WriteLine's plain branch, so the finished progress text
// is not erased. A second call writes nothing.
void ConsolePrinter::EndProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (terminal_ && !status_.empty()) writer_.Write("\n");
  status_.clear();
}

// Must not lock mutex_ itself, as the callers hold it and it is not recursive. Erase, line and
// status go out in one Write: with status "50%", the line "hi" becomes the clear code, "hi", a
// newline and "50%".
void ConsolePrinter::WriteLine(const std::string& line) {
  if (terminal_ && !status_.empty()) {
    // Over the status line, then the status line again below.
    writer_.Write(kClearLine + line + '\n' + status_);
  } else {
    writer_.Write(line + '\n');
  }
}

}  // namespace wfhost_tool
