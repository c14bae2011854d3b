// Strict UTF-8 validation, as the browser applies to VarFromUtf8.
#ifndef WFHOST_SRC_UTF8_H_
#define WFHOST_SRC_UTF8_H_

#include <cstddef>

namespace wfhost {

// False for overlong forms, surrogates, code points above U+10FFFF and cut-off sequences.
bool IsValidUtf8(const char* data, size_t length);

}  // namespace wfhost

#endif  // WFHOST_SRC_UTF8_H_
