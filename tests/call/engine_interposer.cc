/*
 * Defines the program's own createRtcEngine, which counts each call, refused ones included, and
 * then returns null or forwards to the library.
 */
#include "engine_interposer.h"

#include <dlfcn.h>

#include <atomic>

#include "engine/rtc_engine.h"

namespace calltest {
namespace {

std::atomic<bool> g_refuse{false};
std::atomic<int> g_requests{0};

}  // namespace

void SetRefuseEngine(bool refuse) { g_refuse = refuse; }
int EngineRequests() { return g_requests; }

}  // namespace calltest

extern "C" korsu::rtc::IRtcEngine* createRtcEngine() {
  ++calltest::g_requests;
  if (calltest::g_refuse) {
    return nullptr;
  }
  using Create = korsu::rtc::IRtcEngine* (*)();
  // RTLD_NEXT searches past this definition; finding it again would recurse without end.
  static const Create library = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "createRtcEngine"));
  return library ? library() : nullptr;
}
