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
// Locks: contextMutex_ guards the two stored render contexts and nothing else; each stream's
// FrameBacklog has a lock of its own over its waiting copies. None is held with another, nor
// across a call into the engine or the host (plugin/README.md, Locks).
#ifndef WF_PLUGIN_RENDER_VIDEO_RENDERER_H_
#define WF_PLUGIN_RENDER_VIDEO_RENDERER_H_

#include <array>
#include <cstdint>
#include <memory>

#include "engine/video_frame.h"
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
  // Main thread. Shared ownership whose last share, dropped on any thread, destroys the
  // renderer on the main thread. No 3D context exists until the first SetPositionSize.
  static std::shared_ptr<VideoRenderer> Create(pp::Instance* instance);

  VideoRenderer(const VideoRenderer&) = delete;
  VideoRenderer& operator=(const VideoRenderer&) = delete;

  // Main thread: the view's size in view units and its device scale. Creates the 3D context
  // on first use, sizes buffers and viewport, tells each stream's engine object its area.
  void SetPositionSize(int32_t width, int32_t height, float scale);

  // Any thread: keeps a copy of the engine's context for the stream (replacing the last).
  // Answers false, keeping the last, when there is no memory for the copy.
  bool SetRenderContext(StreamIndex stream,
                        const korsu::media::VideoRenderContext& context) noexcept;

  // Any thread. AttachProxy always answers 0.
  int AttachProxy(StreamIndex stream);
  void DetachProxy(StreamIndex stream);
  // Any thread: copies the lent frame, queues the copy on the stream's backlog and posts its
  // FrameDelivered (past the backlog's bound the oldest waiting copy goes instead). 0, or -1
  // when the copy failed.
  int DeliverFrame(StreamIndex stream, int rotation, bool mirrored,
                   korsu::media::IVideoFrame* frame);

  // Main thread, from the host: builds a new context, program and textures and draws.
  void Graphics3DContextLost() override;

 private:
  friend class VideoRendererTestPeer;

  // The shared_ptr deleter: deletes at once on the main thread, else posts the delete there.
  struct MainThreadDelete {
    void operator()(VideoRenderer* renderer) const;
    static void DeleteOnMainThread(void* renderer, int32_t result);  // the posted delete
  };

  VideoRenderer(pp::Instance* instance, const ShaderSources& shaders);
  ~VideoRenderer() override;
  // Create, with shader texts of the caller's choosing (tests build a broken program).
  static std::shared_ptr<VideoRenderer> CreateWithShaders(pp::Instance* instance,
                                                          const ShaderSources& shaders);

  // ---- Context, program, drawing (video_renderer.cc, program.cc) ----
  void InitGL();
  void BuildShaderProgram();
  void CompileAndAttachShader(GLuint program, GLenum type, const char* source);
  // Textures for both streams in a new context.
  void CreateTextures();
  void Render();
  // generation: the context the swap was asked of; the completion of a replaced context's
  // swap ends nothing.
  void BuffersSwapped(int32_t result, uint32_t generation);
  // Makes this renderer's context (or none) current for the main thread's GL calls, so that
  // several renderers in one module each draw into their own context. False when there is
  // no GL at all (the GLES2 interface could not be initialized): then no GL call is made.
  bool MakeContextCurrent();
  // The pixel-store rules of the streams' uploads, set on every new context.
  void SetUploadPixelStore();

  // ---- Hand-off, main-thread side (handoff.cc) ----
  void ProxyAttached(int32_t result, StreamIndex stream);
  void ProxyDetached(int32_t result, StreamIndex stream);
  // Takes the stream's oldest waiting copy from its backlog and draws.
  void FrameDelivered(int32_t result, StreamIndex stream);

  VideoStream& StreamOf(StreamIndex stream) { return streams_[IndexOf(stream)]; }

  // Each member gives back what it owns when it ends; none needs another, so their order
  // does not matter. The program is deleted in the destructor's body, with the context.
  // ---- Fixed at construction ----
  pp::Instance* const instance_;  // not owned: the instance the context is bound to
  const ShaderSources shaders_;   // the texts BuildShaderProgram compiles
  bool glAvailable_ = false;      // glInitializePPAPI succeeded; without it no GL call is made

  // ---- Main-thread state ----
  int32_t viewWidth_ = 0;           // view units, never negative
  int32_t viewHeight_ = 0;          // view units, never negative
  float deviceScale_ = 1.0f;        // device pixels per view unit
  bool swapPending_ = false;        // a SwapBuffers is in flight
  bool redrawPending_ = false;      // a frame came in during the swap: draw when it completes
  uint32_t contextGeneration_ = 0;  // counts the contexts InitGL made
  std::unique_ptr<pp::Graphics3D> graphics_;  // null while no context is bound
  GLuint program_ = 0;                        // the YUV program, owned by the context
  // Local then remote, drawn in that order.
  std::array<VideoStream, kStreamCount> streams_{
      {VideoStream(LOCAL_STREAM), VideoStream(REMOTE_STREAM)}};

  // ---- Shared with engine threads ----
  pp::Lock contextMutex_;  // guards contexts_ and nothing else
  // The renderer's copy of the latest context the engine gave for each stream, or null.
  // Engine threads replace them; the main thread reads their size observers.
  std::array<std::unique_ptr<korsu::media::VideoRenderContext>, kStreamCount> contexts_
      WF_GUARDED_BY(contextMutex_);
  // Makes every main-thread and completion callback; its end turns callbacks still queued
  // into no-ops (that still free what they carry).
  pp::CompletionCallbackFactory<VideoRenderer> callbackFactory_;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_VIDEO_RENDERER_H_
