#include "plugin/engine/rtc_engine.h"

extern "C" korsu::rtc::IRtcEngine* createRtcEngine() { return nullptr; }

extern "C" const char* getErrorDescription(int status) {
  return status < 0 ? "unknown failure" : "no error";
}
