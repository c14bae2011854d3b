// The few operating-system services the command uses besides loading libraries (which
// engine_library.h covers) and finding its own folder (program_folder.h). One implementation per
// system: platform_posix.cc, platform_win.cc.
//
// Threads: any.
#ifndef WFHOST_TOOLS_PLATFORM_H_
#define WFHOST_TOOLS_PLATFORM_H_

#include <cstdio>
#include <string>

namespace wfhost_tool {

// Whether the stream is a terminal that takes ANSI control sequences (\r and \033[K to rewrite
// the status line, colours). On Windows this switches the console to take them, where it can.
bool IsAnsiTerminal(std::FILE* stream);

// The stream's file descriptor (fileno, _fileno on Windows).
int FileDescriptor(std::FILE* stream);

// The terminal's width in characters; 0 when unknown.
int TerminalColumns(std::FILE* stream);

// The path with links resolved and made absolute; empty when the file does not exist, with
// *error (may be null) set to the system's reason.
std::string ResolvedPath(const std::string& path, std::string* error);

// Sets an environment variable for this process (and the module it loads).
bool SetEnvironment(const std::string& name, const std::string& value);

}  // namespace wfhost_tool

#endif  // WFHOST_TOOLS_PLATFORM_H_
