/*
 * Starts the program at WF_HOST_COMMAND with fork and execv, either run to its end with its output
 * collected or left running in the background. Both forms build the argument array before the
 * fork, and the child exits with 126 when its setup fails and with 127 when execv does. The
 * blocking form passes the output through two files in the folder, read and unlinked once the
 * child is reaped. The background form keeps just the pid: a pid_ above zero means a child not yet
 * reaped, which Signal, Wait and the destructor check first.
 */
#include "host_command.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace hostcmd {
namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/hostcmd-test.XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern must be a writable string and holds
  // the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code, remove_all reports a failed removal here instead of throwing from a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& content) const {
  const std::string path = File(name);
  // The temporary stream closes at the end of this statement, so the content is flushed before a
  // command is given the path.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

CommandResult RunHostCommand(const std::vector<std::string>& args, const std::string& folder) {
  const std::string out_path = folder + "/.stdout";
  const std::string err_path = folder + "/.stderr";
  std::vector<std::string> argv_storage = {WF_HOST_COMMAND};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_storage, which must be complete by now and stay unchanged until
  // execv.
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir, so a relative folder is resolved once, from the parent's
    // current folder.
    if (out < 0 || err < 0 || chdir(folder.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  CommandResult result;
  if (pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int wait_status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return result;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends soon. A killed child fails WIFEXITED
      // and status stays -1, but its output so far is still collected.
      waitpid(pid, &wait_status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  result.out = ReadAll(out_path);
  result.err = ReadAll(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

BackgroundCommand::BackgroundCommand(const std::vector<std::string>& args,
                                     const std::string& folder, const std::vector<std::string>& env,
                                     int stdout_fd) {
  std::vector<std::string> argv_storage = {WF_HOST_COMMAND};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_storage = env;
  const pid_t pid = fork();
  if (pid == 0) {
    // putenv keeps the pointer instead of copying, so the entries live in env_storage until execv.
    for (std::string& entry : env_storage) putenv(entry.data());
    const int null_fd = open("/dev/null", O_WRONLY);
    const int out = stdout_fd >= 0 ? stdout_fd : null_fd;
    if (null_fd < 0 || chdir(folder.c_str()) != 0 || dup2(out, 1) < 0 || dup2(null_fd, 2) < 0)
      _exit(126);
    // A test runner may have left these ignored; the command must see them as a shell gives them.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  pid_ = pid;
}

BackgroundCommand::~BackgroundCommand() {
  int status = 0;
  if (pid_ > 0 && !Wait(0, &status)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void BackgroundCommand::Signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

bool BackgroundCommand::Wait(double seconds, int* status) {
  if (pid_ <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int wait_status = 0;
    const pid_t done = waitpid(pid_, &wait_status, WNOHANG);
    if (done == pid_) {
      // Forgetting the reaped pid keeps a later Signal from reaching an unrelated process that was
      // given the same number.
      pid_ = -1;
      *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
      return true;
    }
    // The deadline is tested after the poll, so Wait(0) still reaps a child that has already
    // ended. *status is untouched on false.
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// "a\n\nb\n" gives "a", "" and "b": empty lines count, the final line end adds none, and a
// carriage return stays in its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace hostcmd
