// For tests that read presented pixels: where the host's GLES2 interface is the GL recorder
// (Windows, or WFHOST_GL=recorder) nothing is drawn, so such a test skips and says why.
#ifndef WF_TESTS_SUPPORT_PIXELS_H_
#define WF_TESTS_SUPPORT_PIXELS_H_

#include <gtest/gtest.h>

#include "wfhost/host.h"

#define WF_NO_PIXELS_REASON "no GL pixels on this platform: the GLES2 interface is a recorder"

// Ends the test as skipped when a default Host draws no pixels.
#define WF_SKIP_WITHOUT_PIXELS()                                   \
  do {                                                             \
    if (!::wfhost::PixelsAvailable()) GTEST_SKIP() << WF_NO_PIXELS_REASON; \
  } while (0)

#endif  // WF_TESTS_SUPPORT_PIXELS_H_
