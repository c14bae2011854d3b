#include "plugin/instance/engine_instance.h"

#include <map>
#include <string>

#include "plugin/devices/device_manager.h"
#include "plugin/logging/logging.h"

namespace corvale {
namespace {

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

}  // namespace

EngineInstance::EngineInstance(PP_Instance instance) : pp::Instance(instance) {}

EngineInstance::~EngineInstance() { ClearLogTarget(); }

bool EngineInstance::Init(uint32_t argc, const char* argn[], const char* argv[]) {
  const std::map<std::string, std::string> attributes = AttributeMap(argc, argn, argv);

  const auto logging = attributes.find("logging");
  const bool verbose = logging != attributes.end() && logging->second == "on";
  // Before any check: even a refused instance becomes the console target.
  SetLogTarget(this, verbose);

  const auto channel = attributes.find("channel");
  if (channel == attributes.end() || channel->second.empty()) {
    return false;
  }

  LogVerbose("EngineInstance::Init() refused: the engine start-up is not available.");
  return false;
}

korsu::media::IExternalVideoRender* EngineInstance::createRenderInstance(
    const korsu::media::VideoRenderContext& /*context*/) {
  return nullptr;
}

}  // namespace corvale
