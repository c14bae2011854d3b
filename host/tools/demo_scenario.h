// The call wrenfeather-host runs once the module is loaded: the engine's camera and simulated
// users, the embedded elements and their views, the page requests, the main loop with its
// progress line and snapshots, and the final pictures.
//
// Threads: main thread (the host's main plugin thread) for everything.
#ifndef WFHOST_TOOLS_DEMO_SCENARIO_H_
#define WFHOST_TOOLS_DEMO_SCENARIO_H_

#include <vector>

#include "console_printer.h"
#include "engine_library.h"
#include "options.h"
#include "progress.h"
#include "wfhost/host.h"

namespace wfhost_tool {

// Exit statuses of the command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // something did not load, run or get written
constexpr int kExitUsage = 2;    // options or input files
constexpr int kExitRefused = 3;  // the module refused an element

class DemoScenario {
 public:
  // `control` may be null (an engine without the control interface). All pointers outlive this.
  DemoScenario(wfhost::Host* host, const Options* options, const EngineControl* control,
               ConsolePrinter* printer);
  // Destroys the elements still embedded, then removes the simulated users.
  ~DemoScenario();
  DemoScenario(const DemoScenario&) = delete;
  DemoScenario& operator=(const DemoScenario&) = delete;

  // Each step answers kExitOk, or an exit status after printing its one message to stderr.
  int SetUpEngine();    // the camera and the simulated users, before any element exists
  int EmbedElements();  // creates the elements and shows them at their sizes
  int SendRequests(const std::vector<wfhost::Value>& messages);  // to the first element
  int Run();      // the main loop for the duration, snapshots, final pictures
  void Finish();  // destroys the elements and removes the users

 private:
  struct Element {
    PP_Instance instance = 0;
    int engine_id = 0;  // the engine it created, 0 when unknown
  };

  std::vector<ElementCounts> Counts() const;
  // Writes every element's picture for the snapshot at `at` (none: the final one). Answers
  // false when a final picture could not be written.
  bool WritePictures(std::optional<double> at);

  wfhost::Host* const host_;
  const Options* const options_;
  const EngineControl* const control_;
  ConsolePrinter* const printer_;
  std::vector<Element> elements_;
  std::vector<unsigned> users_;  // uids of the simulated users added
  ProgressMeter meter_;
};

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_DEMO_SCENARIO_H_
