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
#include "wfserve/serve.h"

namespace wfhost_tool {

// A simulated video source: a remote user's video or the engine's camera. Zero means the
// engine's default for that field.
struct SourceOptions {
  int width = 0;
  int height = 0;
  int rotation = 0;
  bool mirrored = false;
  int pattern = 0;   // 1..8, 0: the engine's default
  std::string clip;  // a YUV4MPEG2 4:2:0 file played in a loop, instead of a pattern
  double fps = 0;
};

struct UserOptions {
  std::string channel;  // empty: the first element's channel
  unsigned uid = 0;     // 0: the engine assigns one
  SourceOptions video;
  bool no_video = false;
  double join_after = 0;   // seconds after the start
  double leave_after = 0;  // seconds after joining; 0: stays
  // Unset: the secret of the first element in the same channel, so that the user is seen.
  std::optional<std::string> secret;
};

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
