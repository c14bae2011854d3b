// The shipped Windows binaries as the system loader sees them, read from their PE tables:
// wrenfeather.node exports exactly the three entry points under their plain names and imports
// the engine by ordinal only; KORSURTC.dll exports those ordinals without names; and nothing
// needs a DLL beside it other than the engine and Windows' own (the C and C++ runtimes and
// winpthread are linked in).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pe_file.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using wf_test::PeFile;

constexpr uint16_t kI386 = 0x14c;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// DLLs every Windows has. The mingw-w64 runtimes (libstdc++-6, libgcc_s_dw2-1,
// libwinpthread-1) are not among them.
bool IsSystemDll(const std::string& name) {
  static const char* const kSystem[] = {
      "kernel32.dll", "msvcrt.dll", "user32.dll",  "advapi32.dll", "ws2_32.dll",  "mswsock.dll",
      "ntdll.dll",    "ole32.dll",  "shell32.dll", "gdi32.dll",    "opengl32.dll"};
  const std::string lower = Lower(name);
  return std::find(std::begin(kSystem), std::end(kSystem), lower) != std::end(kSystem) ||
         lower.rfind("api-ms-win-", 0) == 0;
}

PeFile Read(const std::string& path) {
  std::string error;
  std::optional<PeFile> pe = wf_test::ReadPeFile(path, &error);
  EXPECT_TRUE(pe.has_value()) << error;
  return pe.value_or(PeFile());
}

std::vector<std::string> ExportNames(const PeFile& pe) {
  std::vector<std::string> names;
  for (const wf_test::PeExport& e : pe.exports) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The names a module-definition file exports by name, sorted, and the ordinals it exports
// without one.
struct DefExports {
  std::vector<std::string> named;
  std::vector<uint32_t> unnamed;
};

DefExports ReadDef(const std::string& path) {
  DefExports out;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  bool in_exports = false;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find(';'));
    std::istringstream words(line);
    std::string name;
    if (!(words >> name)) continue;
    if (name == "EXPORTS") {
      in_exports = true;
      continue;
    }
    if (!in_exports || line.find_first_not_of(" \t") == 0) continue;  // not an indented entry
    std::string ordinal;
    std::string noname;
    words >> ordinal >> noname;
    if (noname == "NONAME") {
      out.unnamed.push_back(static_cast<uint32_t>(std::stoul(ordinal.substr(1))));
    } else {
      out.named.push_back(name);
    }
  }
  std::sort(out.named.begin(), out.named.end());
  std::sort(out.unnamed.begin(), out.unnamed.end());
  return out;
}

// DLLs a binary imports that Windows does not have, KORSURTC.dll aside.
std::vector<std::string> ForeignImports(const PeFile& pe) {
  std::vector<std::string> foreign;
  for (const auto& [dll, imports] : pe.imports) {
    if (!IsSystemDll(dll) && Lower(dll) != "korsurtc.dll") foreign.push_back(dll);
  }
  return foreign;
}

TEST(PeTables, TheModuleExportsExactlyTheThreeEntryPointsByName) {
  const PeFile module = Read(WF_MODULE_FILE);
  EXPECT_EQ(module.machine, kI386);
  EXPECT_FALSE(module.pe32_plus);
  EXPECT_TRUE(module.is_dll());
  // No ordinal-only export, no decoration (a stdcall name would read _PPP_GetInterface@4).
  EXPECT_THAT(ExportNames(module),
              ElementsAre("PPP_GetInterface", "PPP_InitializeModule", "PPP_ShutdownModule"));
}

TEST(PeTables, TheModuleImportsTheEngineByOrdinalsOneAndThreeOnly) {
  const PeFile module = Read(WF_MODULE_FILE);
  auto engine = std::find_if(module.imports.begin(), module.imports.end(),
                             [](const auto& kv) { return Lower(kv.first) == "korsurtc.dll"; });
  ASSERT_NE(engine, module.imports.end()) << "wrenfeather.node does not import KORSURTC.dll";
  EXPECT_EQ(engine->first, "KORSURTC.dll");
  EXPECT_THAT(engine->second.ordinals,
              ElementsAre(1u, 3u));  // createRtcEngine, getErrorDescription
  EXPECT_THAT(engine->second.names, IsEmpty());
  EXPECT_THAT(ForeignImports(module), IsEmpty())
      << "a runtime DLL would have to ship beside the module";
}

TEST(PeTables, TheEngineExportsItsTwoFunctionsAtOrdinalsOneAndThreeWithoutNames) {
  const PeFile engine = Read(WF_ENGINE_FILE);
  EXPECT_EQ(engine.machine, kI386);
  EXPECT_TRUE(engine.is_dll());
  EXPECT_EQ(engine.export_dll_name, "KORSURTC.dll");
  std::vector<uint32_t> unnamed;
  for (const wf_test::PeExport& e : engine.exports) {
    if (e.name.empty()) unnamed.push_back(e.ordinal);
  }
  EXPECT_THAT(unnamed, ElementsAre(1u, 3u));
  const std::vector<std::string> names = ExportNames(engine);
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("createRtcEngine")));
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("getErrorDescription")));
  EXPECT_THAT(names, ::testing::Contains("korsurtc_reset"))
      << "the control interface is exported by name";
  // Exactly what KORSURTC.def lists: the control interface by name, nothing more or less.
  const DefExports def = ReadDef(WF_ENGINE_DEF);
  EXPECT_THAT(def.unnamed, ElementsAre(1u, 3u));
  std::vector<std::string> named;
  std::copy_if(names.begin(), names.end(), std::back_inserter(named),
               [](const std::string& n) { return !n.empty(); });
  EXPECT_EQ(named, def.named);
  EXPECT_EQ(named.size() + unnamed.size(), engine.exports.size());
  // The engine layer (built without any runtime) needs its core beside it and nothing else.
  ASSERT_EQ(engine.imports.size(), 1u);
  EXPECT_EQ(engine.imports.begin()->first, "korsurtc_core.dll");
  EXPECT_THAT(engine.imports.begin()->second.names, ElementsAre("korsurtc_core_connect"));
}

TEST(PeTables, EveryShippedBinaryNeedsOnlyWindowsOwnDlls) {
  for (const char* path :
       {WF_MODULE_FILE, WF_ENGINE_CORE_FILE, WF_HOST_COMMAND_FILE, WF_CHAIN_MODULE_FILE}) {
    SCOPED_TRACE(path);
    const PeFile pe = Read(path);
    EXPECT_EQ(pe.machine, kI386);
    EXPECT_FALSE(pe.imports.empty());
    EXPECT_THAT(ForeignImports(pe), IsEmpty());
  }
  // Only the host draws with OpenGL (WGL); the module's GL goes through the host's GLES2 interface.
  for (const char* path : {WF_MODULE_FILE, WF_ENGINE_FILE}) {
    for (const auto& [dll, imports] : Read(path).imports) {
      EXPECT_NE(Lower(dll), "opengl32.dll") << path;
      EXPECT_NE(Lower(dll), "gdi32.dll") << path;
    }
  }
  // Any PPAPI module this build makes exports the same three names.
  EXPECT_THAT(ExportNames(Read(WF_CHAIN_MODULE_FILE)),
              ElementsAre("PPP_GetInterface", "PPP_InitializeModule", "PPP_ShutdownModule"));
  EXPECT_FALSE(Read(WF_HOST_COMMAND_FILE).is_dll());
}

TEST(PeTables, AFileThatIsNoPeFileIsRefused) {
  std::string error;
  EXPECT_FALSE(wf_test::ReadPeFile(WF_NOT_A_PE_FILE, &error).has_value());
  EXPECT_THAT(error, ::testing::HasSubstr("no MZ header"));
  EXPECT_FALSE(wf_test::ReadPeFile("/nonexistent/file.dll", &error).has_value());
  EXPECT_THAT(error, ::testing::HasSubstr("cannot open"));
}

}  // namespace
