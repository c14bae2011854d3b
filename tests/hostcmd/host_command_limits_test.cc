// wrenfeather-host where a careless user or a hostile page pushes it: page text with terminal
// controls, a picture path on a full disk, the staging folder of --engine on every way the
// command can end, and `serve` with an output nobody reads.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host_command.h"
#include "pixels.h"

namespace hostcmd {
namespace {

// The names in `folder` that start with "wrenfeather-host.".
std::vector<std::string> StagingFolders(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("wrenfeather-host.", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(HostCommandLimits, PageTextReachesTheTerminalEscaped) {
  TempFolder folder;
  // A command name that would retitle the terminal, ring it and clear it, then a C1 CSI.
  const std::string requests =
      folder.Write("requests.json",
                   R"([{"type": "Request", "command": "\u001b]0;owned\u0007\u001b[2J\u009b2J"}])");
  const CommandResult result = RunHostCommand(
      {"--requests", requests, "--no-picture", "--seconds", "0", "--logging", "off", "--no-user"},
      folder.path());
  ASSERT_EQ(0, result.status) << result.out << result.err;
  EXPECT_EQ(std::string::npos, result.out.find('\033'))
      << "an escape character reached the terminal";
  EXPECT_EQ(std::string::npos, result.out.find('\a'));
  EXPECT_EQ(std::string::npos, result.out.find("\xc2\x9b"));
  EXPECT_NE(std::string::npos, result.out.find("\\x1b]0;owned\\x07\\x1b[2J\\u009b2J"))
      << result.out;
}

TEST(HostCommandLimits, APictureThatCannotBeWrittenFails) {
  WF_SKIP_WITHOUT_PIXELS();  // a picture must have been presented for the write to be tried
  TempFolder folder;
  const CommandResult result = RunHostCommand(
      {"--picture", "/dev/full", "--seconds", "0.5", "--logging", "off", "--no-user"},
      folder.path());
  EXPECT_EQ(1, result.status) << result.out << result.err;
  EXPECT_NE(std::string::npos,
            result.err.find("picture /dev/full not written: cannot write /dev/full"))
      << result.err;
  EXPECT_EQ(std::string::npos, result.out.find("-- picture: /dev/full")) << result.out;
}

// However the command ends while the staging folder exists, the folder goes with it.
TEST(HostCommandLimits, TheStagingFolderGoesOnEveryEnd) {
  TempFolder folder;
  const std::string temp = folder.File("tmp");
  ASSERT_TRUE(std::filesystem::create_directory(temp));
  struct Case {
    int signal_number;  // 0: runs to its end
    int status;
  };
  std::vector<Case> cases = {{0, 0},
                             {SIGINT, 128 + SIGINT},
                             {SIGTERM, 128 + SIGTERM},
                             {SIGHUP, 128 + SIGHUP},
                             {SIGPIPE, 128 + SIGPIPE},
                             {SIGUSR1, 128 + SIGUSR1},
                             {SIGALRM, 128 + SIGALRM}};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A crash, as a signal from outside: under a sanitizer its own handler reports it instead.
  cases.push_back({SIGSEGV, 128 + SIGSEGV});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.signal_number));
    BackgroundCommand command({"--engine", WF_ENGINE_FILE, "--seconds",
                               c.signal_number ? "30" : "0.2", "--no-picture", "--logging", "off"},
                              folder.path(), {"TMPDIR=" + temp});
    // Sent once the folder is there, while the call runs.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (StagingFolders(temp).empty() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (c.signal_number) {
      ASSERT_EQ(1u, StagingFolders(temp).size());
      std::this_thread::sleep_for(
          std::chrono::milliseconds(300));  // the module is loaded from it by now
      command.Signal(c.signal_number);
    }
    int status = -1;
    ASSERT_TRUE(command.Wait(20, &status));
    EXPECT_EQ(c.status, status);
    EXPECT_TRUE(StagingFolders(temp).empty()) << StagingFolders(temp).front();
  }
}

// A folder left by a run that was killed (SIGKILL runs nothing) goes at the next start; the
// folder of a run that still lives stays.
TEST(HostCommandLimits, LeftOverStagingFoldersAreRemovedAtTheNextStart) {
  TempFolder folder;
  const std::string temp = folder.File("tmp");
  ASSERT_TRUE(std::filesystem::create_directory(temp));
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string left = temp + "/wrenfeather-host." + std::to_string(dead) + ".AbC123";
  const std::string alive = temp + "/wrenfeather-host." + std::to_string(getpid()) + ".XyZ789";
  for (const std::string& staging : {left, alive}) {
    ASSERT_TRUE(std::filesystem::create_directory(staging));
    std::filesystem::create_symlink(WF_ENGINE_FILE, staging + "/libKORSURTC.so");
    std::filesystem::create_symlink(WF_HOST_COMMAND, staging + "/wrenfeather.node");
  }
  BackgroundCommand command(
      {"--engine", WF_ENGINE_FILE, "--seconds", "0", "--no-picture", "--logging", "off"},
      folder.path(), {"TMPDIR=" + temp});
  int status = -1;
  ASSERT_TRUE(command.Wait(20, &status));
  EXPECT_EQ(0, status);
  EXPECT_FALSE(FileExists(left));
  EXPECT_TRUE(FileExists(alive + "/libKORSURTC.so"));
}

// A GET on 127.0.0.1:port with this Host; the status code, 0 when no answer came within 5 s.
int HttpStatus(int port, const std::string& path, const std::string& host) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int status = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char reply[64] = {0};
      if (read(fd, reply, sizeof reply - 1) > 12) status = std::atoi(reply + 9);  // "HTTP/1.1 200"
    }
  }
  close(fd);
  return status;
}

// `serve | less`, never scrolled: what is printed must not hold up the server.
TEST(HostCommandLimits, ServeKeepsAnsweringWhileItsOutputIsNotRead) {
  TempFolder folder;
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  BackgroundCommand serve({"serve", "--no-peer"}, folder.path(), {}, pipe_fds[1]);
  close(pipe_fds[1]);
  // Read until the address, then never again.
  std::string out;
  std::smatch match;
  static const std::regex address("at http://127\\.0\\.0\\.1:([0-9]+)/");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::regex_search(out, match, address) && std::chrono::steady_clock::now() < give_up) {
    char chunk[256];
    const ssize_t n = read(pipe_fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  ASSERT_TRUE(std::regex_search(out, match, address)) << out;
  const int port = std::stoi(match[1]);
  // Each refusal prints a line of about 100 bytes: far more than the pipe holds.
  const std::string host = "127.0.0.1:" + std::to_string(port);
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(403, HttpStatus(port, "/refused-" + std::to_string(i), "elsewhere.example")) << i;
  EXPECT_EQ(200, HttpStatus(port, "/_wrenfeather/status", host));
  serve.Signal(SIGTERM);
  int status = -1;
  EXPECT_TRUE(serve.Wait(10, &status)) << "serve did not stop on SIGTERM";
  EXPECT_EQ(0, status);
  close(pipe_fds[0]);
}

// `wrenfeather-host | less`, never scrolled: the run still ends after --seconds.
TEST(HostCommandLimits, AnOutputNobodyReadsDoesNotHoldTheRun) {
  TempFolder folder;
  // About 400 KiB of request and response lines: far more than a pipe holds.
  std::string requests = "[";
  for (int i = 0; i < 3000; ++i)
    requests += std::string(i ? "," : "") + R"({"type":"Request","command":"GetAllDevices"})";
  requests += "]";
  folder.Write("requests.json", requests);
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  BackgroundCommand command({"--requests", "requests.json", "--seconds", "0.5", "--no-picture",
                             "--logging", "off", "--no-user"},
                            folder.path(), {}, pipe_fds[1]);
  close(pipe_fds[1]);
  int status = -1;
  const bool ended = command.Wait(30, &status);
  close(pipe_fds[0]);
  ASSERT_TRUE(ended) << "the run did not end while its output was not read";
  EXPECT_EQ(0, status);
}

TEST(HostCommandLimits, ServeRefusesAMissingScriptsFolder) {
  TempFolder folder;
  const CommandResult result =
      RunHostCommand({"serve", folder.path(), "--web", "/nonexistent", "--no-peer"}, folder.path());
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos, result.err.find("(--web) '/nonexistent' does not exist"))
      << result.err;
}

}  // namespace
}  // namespace hostcmd
