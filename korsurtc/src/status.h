// The library's status codes (KORSURTC_ERR_* of the control header) and their texts.
#ifndef KORSURTC_SRC_STATUS_H_
#define KORSURTC_SRC_STATUS_H_

#include "korsurtc/control.h"

namespace korsurtc {

// Text of a status, valid for the library's lifetime: a fixed text for every code the library
// answers, "no error" for 0 and above, a generic text for any other negative value.
const char* describeStatus(int status);

}  // namespace korsurtc

#endif  // KORSURTC_SRC_STATUS_H_
