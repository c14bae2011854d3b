// A reader of the parts of a PE (Windows executable or DLL) file that say what it exports and
// imports, for tests of the built binaries. Reads the file's bytes only: no system loader, no
// external tool.
#ifndef WF_TESTS_WINDOWS_PE_FILE_H_
#define WF_TESTS_WINDOWS_PE_FILE_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace wf_test {

struct PeExport {
  uint32_t ordinal = 0;
  std::string name;  // empty for an export by ordinal only (NONAME)
};

// Everything one import descriptor asks of one DLL.
struct PeImports {
  std::set<uint32_t> ordinals;  // imported by ordinal
  std::set<std::string> names;  // imported by name
};

struct PeFile {
  uint16_t machine = 0;                      // 0x14c: i386
  uint16_t characteristics = 0;              // 0x2000: a DLL
  bool pe32_plus = false;                    // a 64-bit image
  std::string export_dll_name;               // the export directory's own name of the DLL
  std::vector<PeExport> exports;             // by ordinal, ascending
  std::map<std::string, PeImports> imports;  // by DLL name as written in the file

  bool is_dll() const { return (characteristics & 0x2000) != 0; }
};

// Parses the file; nullopt with *error set when it is no PE file or a table runs out of it.
std::optional<PeFile> ReadPeFile(const std::string& path, std::string* error);

}  // namespace wf_test

#endif  // WF_TESTS_WINDOWS_PE_FILE_H_
