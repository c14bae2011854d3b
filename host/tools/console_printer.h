// Everything wrenfeather-host writes to stdout: the module's console lines with their level, the
// host's own notes, request/response lines and the progress line.
//
// On a terminal the progress line is one status line rewritten in place (\r); other lines are
// printed above it. Elsewhere (a pipe, a file) every progress update is its own line. Colour is
// used only when asked for or, by default, on a terminal (not with NO_COLOR or TERM=dumb).
//
// What is printed goes out through a writer thread of its own (wfhost/output_writer.h), so an
// output nobody reads never holds the run past --seconds.
//
// Threads: any. Console lines arrive on engine threads as well as the main thread; one mutex
// keeps lines whole and the status line below them.
#ifndef WFHOST_TOOLS_CONSOLE_PRINTER_H_
#define WFHOST_TOOLS_CONSOLE_PRINTER_H_

#include <cstdio>
#include <mutex>
#include <string>

#include "options.h"
#include "wfhost/output_writer.h"
#include "wfhost/records.h"

namespace wfhost_tool {

class ConsolePrinter {
 public:
  // `out` is written to (its descriptor, by the writer); `terminal` says whether it is one.
  ConsolePrinter(std::FILE* out, bool terminal, ColourMode colour);

  // Whether `out` counts as a terminal, and whether colour is on.
  bool terminal() const { return terminal_; }
  bool colour() const { return colour_; }

  // A console entry: "[level] text", or "[level] (source) text" for one with a source.
  void ConsoleLine(const wfhost::ConsoleEntry& entry);
  // The host's own line: "-- text".
  void Note(const std::string& text);
  // "wrenfeather-host: text" on stderr: the one message of a failure.
  void Error(const std::string& text);
  // A line as is (request and response lines).
  void Plain(const std::string& text);
  // The progress: rewrites the status line on a terminal, prints a line elsewhere.
  void Progress(const std::string& text);
  // Leaves the status line standing (a terminal gets its line end); later lines go below it.
  void EndProgress();

 private:
  void WriteLine(const std::string& line);  // with the lock held

  std::FILE* const out_;
  const bool terminal_;
  const bool colour_;
  std::mutex mutex_;
  std::string status_;
  wfhost::OutputWriter writer_;  // last: it is ended first, after a second's wait at most  // the
                                 // status line shown on a terminal, empty when none
};

// Whether colour applies to a stream that is (or is not) a terminal, given the environment.
bool UseColour(ColourMode mode, bool terminal);

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_CONSOLE_PRINTER_H_
