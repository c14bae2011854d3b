// The folder that holds the running program, where the module and the engine library are
// looked for by default. "." when the system does not tell.
#ifndef WFHOST_TOOLS_PROGRAM_FOLDER_H_
#define WFHOST_TOOLS_PROGRAM_FOLDER_H_

#include <string>

std::string ProgramFolder();

#endif  // WFHOST_TOOLS_PROGRAM_FOLDER_H_
