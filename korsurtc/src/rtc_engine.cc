/*
 * Except for release(), the interface methods share one path: the arguments are turned into a line
 * of text, logged() opens a log scope with it, and a status forced through Knobs is returned
 * before the body is tried. Without a forced status the body runs, which forwards to the shared
 * EngineCore, or for getVersion() answers from the constants here. What the body returns goes back
 * through the same scope. release() skips the knobs and ends the object itself, so it has to be
 * the last call on a pointer.
 */
#include "rtc_engine.h"

#include <string>
#include <utility>

#include "call_log.h"
#include "changes.h"
#include "engine_registry.h"
#include "knobs.h"

namespace korsurtc {

namespace {

using logtext::boolean;
using logtext::num;
using logtext::ptr;
using logtext::str;
using logtext::unum;

const int kVersion = 10000;  // 1.0.0
const int kBuild = 1;

// The text is built before the core has looked at the argument, so a null canvas has to be handled
// here and is logged as the word null.
std::string canvasText(const korsu::rtc::RenderCanvas* canvas) {
  if (canvas == nullptr) return "null";
  return "{view=" + logtext::view(canvas->view) + ", renderMode=" + num(canvas->renderMode) +
         ", uid=" + unum(canvas->uid) + ", reserved=" + unum(canvas->reserved) + "}";
}

std::string contextText(const korsu::rtc::EngineInitContext* context) {
  if (context == nullptr) return "null";
  return "{eventHandler=" + ptr(context->eventHandler) + ", appId=" + str(context->appId) + "}";
}

}  // namespace

// The engine count goes up here and down in the destructor, so it follows the lifetime of this
// object and not that of the core, which other holders of the shared_ptr may keep longer.
RtcEngine::RtcEngine(std::shared_ptr<EngineCore> core) : core_(std::move(core)) {
  countUp(Counter::kEngines);
}

RtcEngine::~RtcEngine() { countDown(Counter::kEngines); }

// The scope is opened before the knob is asked, so a call with a forced status is logged too, but
// its body is skipped and the core never hears of it. The body runs before this returns, which is
// why the callers' lambdas may capture their parameters by reference. The variable forced has a
// value to read only when takeStatus() answers true.
template <typename Body>
int RtcEngine::logged(const char* operation, std::string line, Body body) {
  LoggedCallScope call(core_->id(), std::move(line));
  int forced;
  if (Knobs::get().takeStatus(operation, &forced)) return call.answer(forced);
  return call.answer(body());
}

// The core is shut down first, then its id leaves the registry, and the object is deleted last
// because both earlier steps still reach through core_. The object must have come from new, and
// the caller's pointer is dead on return. The flag sync affects nothing but the logged text.
void RtcEngine::release(bool sync) {
  LoggedCallScope call(core_->id(), "release(" + boolean(sync) + ")");
  core_->shutdown();
  EngineRegistry::get().remove(core_->id());
  delete this;
}

int RtcEngine::initialize(const korsu::rtc::EngineInitContext* context) {
  return logged("initialize", "initialize(" + contextText(context) + ")",
                [&] { return core_->initialize(context); });
}

int RtcEngine::getVersion(int* build) {
  return logged("getVersion", "getVersion(" + ptr(build) + ")", [&] {
    // A null build is accepted: the caller then gets just the version, which is a positive number
    // and not a zero status.
    if (build != nullptr) *build = kBuild;
    return kVersion;
  });
}

int RtcEngine::acquireInterface(korsu::rtc::INTERFACE_ID_TYPE iid, void** inter) {
  if (inter != nullptr) *inter = nullptr;  // also when a forced status answers
  return logged("acquireInterface",
                "acquireInterface(" + num(static_cast<int>(iid)) + ", " + ptr(inter) + ")",
                [&] { return core_->acquireInterface(static_cast<int>(iid), inter); });
}

int RtcEngine::joinChannel(const char* key, const char* channelName, const char* info,
                           korsu::rtc::uid_t uid) {
  return logged("joinChannel",
                "joinChannel(" + str(key) + ", " + str(channelName) + ", " + str(info) + ", " +
                    unum(uid) + ")",
                [&] { return core_->joinChannel(key, channelName, info, uid); });
}

int RtcEngine::leaveChannel() {
  return logged("leaveChannel", "leaveChannel()", [&] { return core_->leaveChannel(); });
}

int RtcEngine::renewChannelKey(const char* key) {
  return logged("renewChannelKey", "renewChannelKey(" + str(key) + ")",
                [&] { return core_->renewChannelKey(key); });
}

int RtcEngine::enableVideo() {
  return logged("enableVideo", "enableVideo()", [&] { return core_->enableVideo(); });
}

int RtcEngine::disableVideo() {
  return logged("disableVideo", "disableVideo()", [&] { return core_->disableVideo(); });
}

int RtcEngine::startPreview() {
  return logged("startPreview", "startPreview()", [&] { return core_->startPreview(); });
}

int RtcEngine::stopPreview() {
  return logged("stopPreview", "stopPreview()", [&] { return core_->stopPreview(); });
}

int RtcEngine::setVideoProfile(int profile, bool swapWidthAndHeight) {
  return logged("setVideoProfile",
                "setVideoProfile(" + num(profile) + ", " + boolean(swapWidthAndHeight) + ")",
                [&] { return core_->setVideoProfile(profile, swapWidthAndHeight); });
}

int RtcEngine::setupRemoteVideo(const korsu::rtc::RenderCanvas* canvas) {
  return logged("setupRemoteVideo", "setupRemoteVideo(" + canvasText(canvas) + ")",
                [&] { return core_->setupRemoteVideo(canvas); });
}

int RtcEngine::setupLocalVideo(const korsu::rtc::RenderCanvas* canvas) {
  return logged("setupLocalVideo", "setupLocalVideo(" + canvasText(canvas) + ")",
                [&] { return core_->setupLocalVideo(canvas); });
}

int RtcEngine::setEncryptionMode(const char* encryptionMode) {
  return logged("setEncryptionMode", "setEncryptionMode(" + str(encryptionMode) + ")",
                [&] { return core_->setEncryptionMode(encryptionMode); });
}

int RtcEngine::setEncryptionSecret(const char* secret) {
  // The secret is recorded as given: the log is how a test sees that it reached the engine.
  return logged("setEncryptionSecret", "setEncryptionSecret(" + str(secret) + ")",
                [&] { return core_->setEncryptionSecret(secret); });
}

}  // namespace korsurtc
