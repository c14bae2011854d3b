// The command line of wrenfeather-host: what to load, which elements to embed, which simulated
// users to put in their channels, how long to run and what to write.
//
// Threads: parsed once on the main thread before anything is loaded.
#ifndef WFHOST_TOOLS_OPTIONS_H_
#define WFHOST_TOOLS_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "wfhost/host.h"
#include "wfserve/option_values.h"
#include "wfserve/serve.h"

namespace wfhost_tool {

// A simulated video source (a remote user's video or the engine's camera) and a simulated
// user: the values serve's --user and a page's scenarios read too (wfserve/option_values.h).
using SourceOptions = wfserve::VideoValues;
using UserOptions = wfserve::UserValues;

struct ElementOptions {
  std::string channel;
  std::optional<std::string> secret;   // unset: no "secret" attribute
  std::optional<std::string> logging;  // unset: no "logging" attribute
  int width = 640;
  int height = 480;
  float scale = 1.0f;
};

enum class ColourMode { kAuto, kAlways, kNever };

struct Options {
  std::string module;  // the module file; never empty after parsing
  std::string engine;  // the engine file; empty: the one the module finds beside itself
  std::optional<std::string> app_id;
  std::vector<ElementOptions> elements;  // at least one
  wfhost::Attributes extra_attributes;   // --attr, appended to every element's attributes
  std::vector<UserOptions> users;        // with their channels filled in
  std::optional<SourceOptions> camera;
  double seconds = 3.0;
  std::string picture;            // empty: no final picture
  std::vector<double> snapshots;  // seconds, ascending
  std::string requests;           // a JSON file of page messages; empty: none
  ColourMode colour = ColourMode::kAuto;
  std::optional<wfserve::ServeOptions> serve;  // the serve subcommand was given (host/serve)
};

// What ParseOptions decided: run with the options, or leave at once with this exit status
// (0 after --help; 2 after a usage error, whose one message is already on stderr).
struct ParseOutcome {
  bool run = false;
  int exit_status = 0;
};

// Parses the command line into *options. --help prints to stdout; errors print one message
// to stderr. `program_folder` is where the default module is looked for.
ParseOutcome ParseOptions(int argc, char** argv, const std::string& program_folder,
                          Options* options);

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_OPTIONS_H_
