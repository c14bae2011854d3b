// VideoRenderer: draws an instance's two video streams into its area with the host's 3D
// context and OpenGL ES 2.0: the local camera in the lower half, the remote video in the
// upper half, each fitted without cropping and converted from planar YUV in a shader.
//
// Threads:
// - Any thread (the engine's): SetRenderContext, AttachProxy, DetachProxy, DeliverFrame.
//   They copy a record or the frame and post the rest to the main thread through
//   callbackFactory_; they make no GL call.
// - Main thread: everything else, including construction, destruction (the last share may
//   be dropped anywhere; the deleter brings the destruction to the main thread), the posted
//   callbacks, swap completions and the host's Graphics3DContextLost.
// Each of the two streams is a VideoStream (video_stream.h); where and which way up its
// picture goes is placement.h's.
// Words: a "render context" is the engine's record of a renderer request (its size observer),
// kept per stream; the "3D context" is the GL context (graphics_).
// Locks: contextMutex_ guards the two stored render contexts and nothing else; each stream's
// FrameBacklog has a lock of its own over its waiting copies. None is held with another.
// contextMutex_ is held across the engine's sizeChanged calls, so that an engine thread
// cannot replace or free a render context while its observer is told; no other lock is held
// across a call into the engine or the host (plugin/README.md, Locks).
#ifndef WF_PLUGIN_RENDER_VIDEO_RENDERER_H_
#define WF_PLUGIN_RENDER_VIDEO_RENDERER_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/adapter.h"
#include "module/main_thread.h"
#include "render/shader_sources.h"
#include "render/stream_index.h"
#include "render/video_stream.h"
#include "ppapi/c/ppb_opengles2.h"
#include "ppapi/cpp/completion_callback_factory.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/graphics_3d_client.h"
#include "ppapi/cpp/lock.h"
#include "ppapi/cpp/thread_annotations.h"

namespace pp {
class Instance;
}

namespace corvale {

class VideoRenderer : public pp::Graphics3DClient {
 public:
  // Told, on the main thread, of each failed step that writes an error line: a bare name
  // ("initializeGL", "graphics3d", "bindGraphics", "compileShader", "linkProgram",
  // "copyFrame"), a status (-1 where the step has none) and the line's text. A stream's
  // failing frame copies are told once per episode (until a copy succeeds again).
  using FailureSink =
      std::function<void(const char* operation, int status, const char* description)>;

  // Main thread. Shared ownership whose last share, dropped on any thread, destroys the
  // renderer on the main thread. No 3D context exists until the first SetPositionSize.
  static std::shared_ptr<VideoRenderer> Create(pp::Instance* instance,
                                               FailureSink failures = nullptr);

  VideoRenderer(const VideoRenderer&) = delete;
  VideoRenderer& operator=(const VideoRenderer&) = delete;

  // Main thread: the view's size in view units and its device scale. Creates the 3D context
  // on first use, sizes buffers and viewport, tells each stream's engine object its area.
  void SetPositionSize(int32_t width, int32_t height, float scale);

  // Any thread: keeps a copy of the engine's context for the stream (replacing the last).
  // Answers false, keeping the last, when there is no memory for the copy.
  bool SetRenderContext(StreamIndex stream, const engine::VideoRenderContext& context) noexcept;

  // Any thread. AttachProxy always answers 0.
  int AttachProxy(StreamIndex stream);
  void DetachProxy(StreamIndex stream);
  // Any thread: copies the lent frame, queues the copy on the stream's backlog and posts its
  // FrameDelivered (past the backlog's bound the oldest waiting copy goes instead). 0, or -1
  // when the copy failed.
  int DeliverFrame(StreamIndex stream, int rotation, bool mirrored, engine::IVideoFrame* frame);

  // Main thread, from the host: builds a new context, program and textures and draws.
  void Graphics3DContextLost() override;

  // ---- Beyond the default behaviour ----
  // Main thread: replaces the failure sink (nullptr: nobody is told).
  void SetFailureSink(FailureSink failures);
  // Any thread: the stream shows nothing until its next frame: its held frame is given back,
  // its textures deleted and its size forgotten, and the area is drawn again.
  void ClearStream(StreamIndex stream);

 private:
  friend class VideoRendererTestPeer;

  // The shared_ptr deleter: deletes at once on the main thread, else posts the delete there.
  struct MainThreadDelete {
    void operator()(VideoRenderer* renderer) const;
    static void DeleteOnMainThread(void* renderer, int32_t result);  // the posted delete
  };

  VideoRenderer(pp::Instance* instance, const ShaderSources& shaders, FailureSink failures);
  ~VideoRenderer() override;
  // Create, with shader texts of the caller's choosing (tests build a broken program).
  static std::shared_ptr<VideoRenderer> CreateWithShaders(pp::Instance* instance,
                                                          const ShaderSources& shaders,
                                                          FailureSink failures = nullptr);
  // Main thread: tells the failure sink, if any.
  void Fail(const char* operation, int status, const char* description);

  // ---- 3D context, drawing, taking frames over (video_renderer.cc) ----
  void InitGL() WF_RUN_ON_MAIN_THREAD;
  // The one way a 3D context ends (replaced after a loss, refused by the bind, or with the
  // renderer): graphics_ becomes next, the old context is destroyed, and the textures made in
  // it are forgotten with it.
  void ReplaceGraphics(std::unique_ptr<pp::Graphics3D> next) WF_RUN_ON_MAIN_THREAD;
  // Textures for both streams in a new context.
  void CreateTextures() WF_RUN_ON_MAIN_THREAD;
  void Render() WF_RUN_ON_MAIN_THREAD;
  // generation: the context the swap was asked of; the completion of a replaced context's
  // swap ends nothing.
  void BuffersSwapped(int32_t result, uint32_t generation);
  // Makes this renderer's 3D context (or none) current for the main thread's GL calls, so
  // that several renderers in one module each draw into their own. False when there is no GL
  // at all (the GLES2 interface could not be initialized): then no GL call is made.
  bool MakeGraphicsCurrent() WF_RUN_ON_MAIN_THREAD;
  // The pixel-store rules of the streams' uploads, set on every new context.
  void SetUploadPixelStore() WF_RUN_ON_MAIN_THREAD;
  // Takes the stream's oldest waiting copy from its backlog and draws.
  void FrameDelivered(int32_t result, StreamIndex stream);
  // The first failed copy of an episode, told to the failure sink.
  void CopyFailed(int32_t result, StreamIndex stream, int status);
  void StreamCleared(int32_t result, StreamIndex stream);

  // ---- The shader program (video_renderer_program.cc) ----
  // Made in each new 3D context; deleted by the destructor alone (a lost context's program
  // died with it).
  void BuildShaderProgram() WF_RUN_ON_MAIN_THREAD;
  void CompileAndAttachShader(GLuint program, GLenum type, const char* source);

  // ---- Hand-off, main-thread side (video_renderer_handoff.cc) ----
  void ProxyAttached(int32_t result, StreamIndex stream);
  void ProxyDetached(int32_t result, StreamIndex stream);

  VideoStream& StreamOf(StreamIndex stream) WF_RUN_ON_MAIN_THREAD {
    return streams_[IndexOf(stream)];
  }
  // Any thread: the stream's backlog has a lock of its own, and streams_ itself never
  // changes, so an engine thread may reach the backlog through it.
  FrameBacklog& BacklogOf(StreamIndex stream) WF_NO_THREAD_SAFETY_ANALYSIS {
    return streams_[IndexOf(stream)].backlog();
  }

  // The destructor gives back what the members own in a fixed order of its own (held frames,
  // program, callbacks, 3D context, render contexts); the members' order decides nothing.
  // ---- Fixed at construction ----
  pp::Instance* const instance_;  // not owned: the instance the 3D context is bound to
  const ShaderSources shaders_;   // the texts BuildShaderProgram compiles
  bool glAvailable_ = false;      // glInitializePPAPI succeeded; without it no GL call is made

  // ---- Main-thread state ----
  FailureSink failures_ WF_GUARDED_BY_MAIN_THREAD;      // null: nobody is told
  int32_t viewWidth_ WF_GUARDED_BY_MAIN_THREAD = 0;     // view units, never negative
  int32_t viewHeight_ WF_GUARDED_BY_MAIN_THREAD = 0;    // view units, never negative
  float deviceScale_ WF_GUARDED_BY_MAIN_THREAD = 1.0f;  // device pixels per view unit
  bool swapPending_ WF_GUARDED_BY_MAIN_THREAD = false;  // a SwapBuffers is in flight
  // A frame came in during the swap: draw when it completes.
  bool redrawPending_ WF_GUARDED_BY_MAIN_THREAD = false;
  uint32_t graphicsGeneration_ WF_GUARDED_BY_MAIN_THREAD = 0;  // counts the 3D contexts InitGL made
  // The 3D context; null while none is bound.
  std::unique_ptr<pp::Graphics3D> graphics_ WF_GUARDED_BY_MAIN_THREAD;
  GLuint program_ WF_GUARDED_BY_MAIN_THREAD = 0;  // the YUV program, in the 3D context
  // Local then remote, drawn in that order. Their backlogs are reached from any thread
  // (BacklogOf); everything else of them is the main thread's.
  std::array<VideoStream, kStreamCount> streams_ WF_GUARDED_BY_MAIN_THREAD{
      {VideoStream(LOCAL_STREAM), VideoStream(REMOTE_STREAM)}};

  // ---- Shared with engine threads ----
  // Whether failures_ is set, for the engine threads' copy failures.
  std::atomic<bool> reportFailures_{false};
  // Per stream: its latest frame copy failed; the episode ends with the next good copy.
  std::array<std::atomic<bool>, kStreamCount> copyFailing_{};
  pp::Lock contextMutex_;  // guards renderContexts_ and nothing else
  // The renderer's copy of the latest render context the engine gave for each stream, or null.
  // Engine threads replace them; the main thread reads their size observers.
  std::array<std::unique_ptr<engine::VideoRenderContext>, kStreamCount> renderContexts_
      WF_GUARDED_BY(contextMutex_);
  // Makes every main-thread and completion callback; its end (in the destructor) turns
  // callbacks still queued into no-ops (that still free what they carry).
  std::optional<pp::CompletionCallbackFactory<VideoRenderer>> callbackFactory_;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_VIDEO_RENDERER_H_
