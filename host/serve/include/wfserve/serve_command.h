// The `serve` subcommand on the host command's CLI11 parser:
//   wrenfeather-host serve [FOLDER] [--port N] [--module PATH] [--web DIR] [--max-elements N]
//   [--no-peer]
#ifndef WFSERVE_SERVE_COMMAND_H_
#define WFSERVE_SERVE_COMMAND_H_

#include <CLI/CLI.hpp>

#include "wfserve/serve.h"

namespace wfserve {

// Adds the subcommand to `app`; parsing fills *options (which must outlive the parse; its
// `module` is the default of --module). Answers the subcommand, whose parsed() tells whether it
// was given.
CLI::App* AddServeCommand(CLI::App& app, ServeOptions* options);

}  // namespace wfserve

#endif  // WFSERVE_SERVE_COMMAND_H_
