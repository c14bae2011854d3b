// The engine records as the module sees them (engine/adapter.h) in the Microsoft ABI for 32-bit
// Windows: the sizes and field offsets the engine reads and writes. Compiled by check_msabi.sh;
// a wrong layout fails it.
#include <cstddef>

#include "engine/adapter.h"

#if !defined(_WIN32) || defined(_WIN64) || !defined(_MSC_VER)
#error "these are the layouts of 32-bit Windows in the Microsoft ABI"
#endif

namespace engine = corvale::engine;

static_assert(sizeof(engine::EngineInitContext) == 8, "EngineInitContext");
static_assert(offsetof(engine::EngineInitContext, eventHandler) == 0,
              "EngineInitContext.eventHandler");
static_assert(offsetof(engine::EngineInitContext, appId) == 4, "EngineInitContext.appId");

static_assert(sizeof(engine::RenderCanvas) == 16, "RenderCanvas");
static_assert(offsetof(engine::RenderCanvas, view) == 0, "RenderCanvas.view");
static_assert(offsetof(engine::RenderCanvas, renderMode) == 4, "RenderCanvas.renderMode");
static_assert(offsetof(engine::RenderCanvas, uid) == 8, "RenderCanvas.uid");
static_assert(offsetof(engine::RenderCanvas, reserved) == 12, "RenderCanvas.reserved");

static_assert(sizeof(engine::VideoRenderContext) == 32,
              "VideoRenderContext: 8 bytes read, 24 copied");
static_assert(offsetof(engine::VideoRenderContext, sizeObserver) == 0,
              "VideoRenderContext.sizeObserver");
static_assert(offsetof(engine::VideoRenderContext, view) == 4, "VideoRenderContext.view");

static_assert(sizeof(engine::AudioVolumeInfo) == 8, "AudioVolumeInfo: elements without gaps");
static_assert(offsetof(engine::AudioVolumeInfo, uid) == 0, "AudioVolumeInfo.uid");
static_assert(offsetof(engine::AudioVolumeInfo, volume) == 4, "AudioVolumeInfo.volume");

// Interfaces without data: one vtable pointer.
static_assert(sizeof(engine::IRtcEngineEventHandler) == 4, "IRtcEngineEventHandler");
static_assert(sizeof(engine::IVideoFrame) == 4, "IVideoFrame");
