// Runs the built wrenfeather-host in a subprocess, in a folder of its own, and collects what a
// user sees: the exit status, stdout and stderr.
#ifndef WF_TESTS_HOSTCMD_HOST_COMMAND_H_
#define WF_TESTS_HOSTCMD_HOST_COMMAND_H_

#include <string>
#include <vector>

namespace hostcmd {

struct CommandResult {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// A fresh folder under the temporary folder, removed with its contents on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file in the folder and answers its path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// Runs wrenfeather-host with the arguments, the folder as its current folder, stdout and stderr
// sent to files (so both are pipes to the program, not a terminal). Kills it after 60 s.
CommandResult RunHostCommand(const std::vector<std::string>& args, const std::string& folder);

// The command started in the background, for tests that signal it or talk to it while it runs:
// `env` entries ("NAME=value") are added to its environment; its stdout goes to `stdout_fd`
// (a pipe end, say) when that is not negative, else to /dev/null; stderr to /dev/null.
class BackgroundCommand {
 public:
  BackgroundCommand(const std::vector<std::string>& args, const std::string& folder,
                    const std::vector<std::string>& env = {}, int stdout_fd = -1);
  ~BackgroundCommand();  // kills it if it still runs
  BackgroundCommand(const BackgroundCommand&) = delete;
  BackgroundCommand& operator=(const BackgroundCommand&) = delete;

  void Signal(int signal_number);
  // Waits up to `seconds`. True when it ended; *status is its exit status, or 128 + the signal
  // that ended it.
  bool Wait(double seconds, int* status);

 private:
  int pid_ = -1;
};

bool FileExists(const std::string& path);
// Lines of the text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace hostcmd

#endif  // WF_TESTS_HOSTCMD_HOST_COMMAND_H_
