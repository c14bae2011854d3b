// wrenfeather-host serve: a development server for pages that embed the plugin. It serves a
// folder over HTTP on 127.0.0.1 and bridges every <embed type="application/x-wrenfeather"> of
// its pages to a module instance in this process (see host/serve/README.md).
//
// Threads: RunServe runs on the calling thread, which becomes the host's main
// plugin thread; they return when the process is asked to stop (SIGINT or SIGTERM).
#ifndef WFSERVE_SERVE_H_
#define WFSERVE_SERVE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace wfserve {

struct ServeOptions {
  std::string folder;  // the page files; empty: the demo page in `web`/demo
  std::string
      web;  // the folder holding the bridge and client scripts; empty: the source tree's web/
  std::string module;              // the module file to load
  uint16_t port = 0;               // 0: any free port
  int max_elements = 16;           // live instances at once; more elements are refused
  bool simulated_peer = true;      // one simulated remote user in each channel an element joins
  std::vector<std::string> users;  // --user specs ("key=value,..."): these users instead
  std::vector<std::string> fails;  // --fail specs ("operation[,status=N][,times=N]")
  std::string clips;               // a folder that pages may name clips in, beside `folder`
};

// Serves until SIGINT or SIGTERM. Prints "Serving FOLDER at http://127.0.0.1:PORT/" on stdout
// once the port is open, then one line per console entry and element event; a failure to start
// goes to stderr. Answers the process exit code: 0 after a stop, 1 when the module or the port
// could not be had.
int RunServe(const ServeOptions& options);

}  // namespace wfserve

#endif  // WFSERVE_SERVE_H_
