#include "instance/engine_instance.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/scoped_interface.h"
#include "devices/device_manager.h"
#include "instance/engine_status.h"
#include "logging/logging.h"
#include "module/app_id.h"
#include "module/main_thread.h"
#include "render/video_renderer.h"
#include "ppapi/cpp/rect.h"
#include "ppapi/cpp/view.h"

namespace corvale {
namespace {

using korsu::rtc::RenderCanvas;

// The engine's video profile for every call.
constexpr int kVideoProfile = 20;

// The element's attributes, names compared byte for byte; a repeated name keeps its later
// value. A null name is skipped and a null value counts as empty.
std::map<std::string, std::string> AttributeMap(uint32_t argc, const char* argn[],
                                                const char* argv[]) {
  std::map<std::string, std::string> attributes;
  for (uint32_t i = 0; i < argc; ++i) {
    if (argn && argn[i]) {
      attributes[argn[i]] = (argv && argv[i]) ? argv[i] : "";
    }
  }
  return attributes;
}

// The attribute's value, or empty when it is missing.
std::string AttributeValue(const std::map<std::string, std::string>& attributes, const char* name) {
  const auto found = attributes.find(name);
  return found == attributes.end() ? std::string() : found->second;
}

const char* EncryptionMode(EncryptionType type) {
  return type == ENCRYPTION_AES_128_XTS ? "aes-128-xts" : "aes-256-xts";
}

}  // namespace

EngineInstance::EngineInstance(PP_Instance instance) : pp::Instance(instance), pageEvents_(this) {}

EngineInstance::~EngineInstance() {
  WF_DCHECK_MAIN_THREAD();
  // What the engine reports from here on is the shutdown's own doing: the page is gone.
  pageEvents_.Stop();
  if (engine_) {
    StopRemoteVideos();
    StopLocalVideo();
    CheckStatus(engine_->leaveChannel(), "engine_->leaveChannel()", "leaveChannel");
  }
  ClearLogTarget();
  {
    pp::AutoLock lock(engineSideMutex_);
    shutdownBegun_ = true;
    remoteUids_.clear();
  }
  deviceManager_.reset();
  // Taken out under the lock, dropped outside it: if this is the last share, the renderer's
  // destruction takes locks of its own.
  std::shared_ptr<VideoRenderer> renderer;
  {
    pp::AutoLock lock(engineSideMutex_);
    renderer.swap(renderer_);
  }
  if (renderer) {
    // A proxy's share may keep the renderer beyond this instance.
    renderer->SetFailureSink(nullptr);
  }
  renderer.reset();
  // No engine thread reads engine_ any more (shutdownBegun_), so it may be cleared here;
  // release(false) stops the engine's threads and gives back every proxy before it returns.
  engine_.reset();
}

bool EngineInstance::Init(uint32_t argc, const char* argn[], const char* argv[]) {
  WF_DCHECK_MAIN_THREAD();
  const std::map<std::string, std::string> attributes = AttributeMap(argc, argn, argv);

  const auto logging = attributes.find("logging");
  const bool verbose = logging != attributes.end() && logging->second == "on";
  // Before any check: even a refused instance becomes the console target.
  SetLogTarget(this, verbose);
  // Read exactly like "logging".
  const auto events = attributes.find("events");
  eventsOn_ = events != attributes.end() && events->second == "on";
  // Any other value is no attribute: every decoded user stays bound.
  const auto remote = attributes.find("remote");
  latestOnly_ = remote != attributes.end() && remote->second == "latest";

  const std::string channel = AttributeValue(attributes, "channel");
  if (channel.empty()) {
    return false;
  }
  // An empty "secret" counts as no secret.
  const std::string secret = AttributeValue(attributes, "secret");
  callState_.Start(channel);

  korsu::rtc::EngineInitContext context;
  context.eventHandler = this;
  context.appId = AppId();  // module-wide storage; outlives the engine

  engine_.reset(createRtcEngine());
  if (!engine_) {
    // Every later step needs an engine: refused like an instance without a channel, and as
    // silently (the page learns of a refused element from the element itself).
    return false;
  }
  CheckStatus(engine_->initialize(&context), "engine_->initialize(context)", "initialize");

  deviceManager_ = std::make_unique<DeviceManager>(engine_.get(), DeviceFailureSink());
  {
    // Engine threads exist from initialize on: the render factory may already read it.
    std::shared_ptr<VideoRenderer> renderer = VideoRenderer::Create(this, RenderFailureSink());
    pp::AutoLock lock(engineSideMutex_);
    renderer_ = std::move(renderer);
  }

  {
    // Held until the end of start-up, then given back.
    const ScopedInterface<korsu::media::IMediaEngine> mediaEngine =
        AcquireInterface<korsu::media::IMediaEngine>(engine_.get(), korsu::rtc::MEDIA_ENGINE);
    if (mediaEngine) {
      CheckStatus(mediaEngine->registerVideoRenderFactory(this),
                  "mediaEngine->registerVideoRenderFactory(this)", "registerVideoRenderFactory");
    }

    ConfigureVideo(kVideoProfile);
    const EncryptionType type = secret.empty() ? ENCRYPTION_NONE : ENCRYPTION_AES_256_XTS;
    Join("", channel, type, secret);
  }
  return true;
}

void EngineInstance::ConfigureVideo(int videoProfile) {
  CheckStatus(engine_->enableVideo(), "engine_->enableVideo()", "enableVideo");
  CheckStatus(engine_->setVideoProfile(videoProfile, false),
              "engine_->setVideoProfile(videoProfile, false)", "setVideoProfile");
}

void EngineInstance::Join(const std::string& key, const std::string& channel, EncryptionType type,
                          const std::string& secret) {
  StartLocalVideo();
  ConfigureEncryption(type, secret);
  CheckStatus(engine_->joinChannel(key.c_str(), channel.c_str(), nullptr, LOCAL_UID),
              "engine_->joinChannel(key.c_str(), channel.c_str(), nullptr, LOCAL_UID)",
              "joinChannel");
}

void EngineInstance::StartLocalVideo() {
  const RenderCanvas canvas = {LOCAL_VIEW, CANVAS_RENDER_MODE, 0, 0};
  CheckStatus(engine_->setupLocalVideo(&canvas), "engine_->setupLocalVideo(canvas)",
              "setupLocalVideo");
  CheckStatus(engine_->startPreview(), "engine_->startPreview()", "startPreview");
}

void EngineInstance::ConfigureEncryption(EncryptionType type, const std::string& secret) {
  if (type == ENCRYPTION_NONE) {
    return;
  }
  const char* mode = EncryptionMode(type);
  CheckStatus(engine_->setEncryptionMode(mode), "engine_->setEncryptionMode(mode)",
              "setEncryptionMode");
  CheckStatus(engine_->setEncryptionSecret(secret.c_str()),
              "engine_->setEncryptionSecret(secret.c_str())", "setEncryptionSecret");
}

void EngineInstance::StopRemoteVideos() {
  // From here on events leave the list alone and make no bindings. The walk runs on a copy,
  // without the lock: an engine call under it could wait for an engine thread that waits for
  // the lock.
  std::list<korsu::rtc::uid_t> uids;
  {
    pp::AutoLock lock(engineSideMutex_);
    shutdownBegun_ = true;
    uids = remoteUids_;
    boundUids_.clear();
  }
  for (const korsu::rtc::uid_t uid : uids) {
    const RenderCanvas canvas = {nullptr, CANVAS_RENDER_MODE, uid, 0};
    CheckStatus(engine_->setupRemoteVideo(&canvas), "engine_->setupRemoteVideo(canvas)",
                "setupRemoteVideo");
  }
}

void EngineInstance::StopLocalVideo() {
  const RenderCanvas canvas = {nullptr, CANVAS_RENDER_MODE, 0, 0};
  CheckStatus(engine_->setupLocalVideo(&canvas), "engine_->setupLocalVideo(canvas)",
              "setupLocalVideo");
  CheckStatus(engine_->stopPreview(), "engine_->stopPreview()", "stopPreview");
}

void EngineInstance::DidChangeView(const pp::View& view) {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("EngineInstance::DidChangeView() called.");
  std::shared_ptr<VideoRenderer> renderer;
  {
    pp::AutoLock lock(engineSideMutex_);
    renderer = renderer_;
  }
  if (!renderer) {
    return;
  }
  const pp::Rect rect = view.GetRect();
  const int32_t width = std::max<int32_t>(rect.width(), 0);
  const int32_t height = std::max<int32_t>(rect.height(), 0);
  renderer->SetPositionSize(width, height, view.GetDeviceScale());
}

}  // namespace corvale
