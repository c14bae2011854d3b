// A shared library file checked before the system loader maps it. The loader maps an ELF file's
// segments as its headers describe them; a file cut short (a copy or a download that stopped)
// then faults with SIGBUS inside the loader, with no word of what was wrong. This check reads
// the headers and refuses a file whose tables or segments reach beyond its end.
//
// Threads: any.
#ifndef WFHOST_LIBRARY_FILE_H_
#define WFHOST_LIBRARY_FILE_H_

#include <string>
#include <vector>

namespace wfhost {

// False with *error ("PATH is cut short: ...") for an ELF file whose header, program or section
// header table or loadable segments lie beyond its size. Files of other formats, and files that
// cannot be read, pass: the loader gives its own reason for those.
bool CheckLibraryFile(const std::string& path, std::string* error);

// The names of the libraries an ELF file needs (DT_NEEDED), in order; empty for other files.
std::vector<std::string> NeededLibraries(const std::string& path);

}  // namespace wfhost

#endif  // WFHOST_LIBRARY_FILE_H_
