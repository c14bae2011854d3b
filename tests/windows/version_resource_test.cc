// The module's version resource, read the way Windows shows it (file properties, crash reports).
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Gives "(none)" when the key is absent or its value has zero length, so a failed lookup shows up
// in the comparison instead of stopping the test.
std::string Value(const std::vector<char>& info, const std::string& name) {
  void* text = nullptr;
  UINT length = 0;
  // Only this one language and code page table is searched; a string stored under another reads as
  // "(none)".
  const std::string path = "\\StringFileInfo\\040904B0\\" + name;
  if (!VerQueryValueA(info.data(), path.c_str(), &text, &length) || length == 0) return "(none)";
  // text points into info's buffer, so the value is copied out.
  return std::string(static_cast<const char*>(text));
}

TEST(VersionResource, TheModuleNamesItsProductVersionAndPurpose) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(WF_MODULE_FILE, &ignored);
  ASSERT_GT(size, 0u) << "wrenfeather.node has no version resource";
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(WF_MODULE_FILE, 0, size, info.data()));
  EXPECT_EQ(Value(info, "ProductName"), "Wrenfeather");
  EXPECT_EQ(Value(info, "ProductVersion"), WF_PROJECT_VERSION);
  EXPECT_EQ(Value(info, "FileVersion"), WF_PROJECT_VERSION);
  EXPECT_EQ(Value(info, "OriginalFilename"), "wrenfeather.node");
  EXPECT_EQ(Value(info, "CompanyName"), WF_COMPANY_NAME);
  EXPECT_EQ(Value(info, "LegalCopyright"), WF_LEGAL_COPYRIGHT);
  EXPECT_NE(Value(info, "FileDescription"), "(none)");

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string numeric = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numeric, WF_PROJECT_VERSION);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

}  // namespace
