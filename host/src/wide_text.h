// UTF-8 <-> UTF-16 for the Windows calls that take and give wide strings. Windows only.
#ifndef WFHOST_SRC_WIDE_TEXT_H_
#define WFHOST_SRC_WIDE_TEXT_H_

#include <string>

namespace wfhost {

// Invalid input comes out with replacement characters.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace wfhost

#endif  // WFHOST_SRC_WIDE_TEXT_H_
