// For tests that read presented pixels: where the host's GLES2 interface is the GL recorder
// (WFHOST_GL=recorder, or no GL context could be made) nothing is drawn, so such a test skips
// and says why. Every build draws by default: EGL on Linux, WGL on Windows.
#ifndef WF_TESTS_SUPPORT_PIXELS_H_
#define WF_TESTS_SUPPORT_PIXELS_H_

#include <gtest/gtest.h>

#include "wfhost/host.h"

#define WF_NO_PIXELS_REASON                                      \
  "the GLES2 interface is the GL recorder, which draws nothing " \
  "(WFHOST_GL=recorder, or no GL context: see stderr)"

// Ends the test as skipped when a default Host draws no pixels.
#define WF_SKIP_WITHOUT_PIXELS()                                           \
  do {                                                                     \
    if (!::wfhost::PixelsAvailable()) GTEST_SKIP() << WF_NO_PIXELS_REASON; \
  } while (0)

#endif  // WF_TESTS_SUPPORT_PIXELS_H_
