// PPB_Graphics3D behind the scenes: the live 3D contexts, their swaps and pictures, and the GL
// state the host tracks for tests. The drawing itself is the backend's (gl_backend.h).
//
// Threads: the PPB_Graphics3D operations, EnterGl, the Note* hooks, ReadPicture, captures and
// DestroyAll run on the main thread (callers check). The queries, knobs and OnContextFreed may
// come from any thread; mu_ guards the bookkeeping. GL itself is only touched on the main
// thread, so a backend context is used without the lock there.
#ifndef WFHOST_SRC_GRAPHICS_H_
#define WFHOST_SRC_GRAPHICS_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "gl_backend.h"
#include "main_loop.h"
#include "ppapi/c/pp_completion_callback.h"
#include "recorder.h"
#include "resource_store.h"
#include "wfhost/picture.h"
#include "wfhost/records.h"

namespace wfhost {

class Graphics {
 public:
  Graphics(std::unique_ptr<GlBackend> backend, MainLoop* loop, ResourceStore* resources,
           Recorder* recorder, std::function<bool(PP_Instance)> is_live_instance);
  ~Graphics();

  // ---- PPB_Graphics3D (main thread) ----
  PP_Resource Create(PP_Instance instance, PP_Resource share_context, const int32_t* attributes);
  int32_t GetError(PP_Resource context) const;
  int32_t ResizeBuffers(PP_Resource context, int32_t width, int32_t height);
  int32_t SwapBuffers(PP_Resource context, PP_CompletionCallback callback);
  // The resource's last reference went away (any thread): the GL side follows on the main thread.
  void OnContextFreed(PP_Resource context);
  // Ends every context now (main thread; at shutdown).
  void DestroyAll();

  GraphicsBackend backend_kind() const { return backend_->kind(); }

  // ---- PPB_OpenGLES2 (main thread) ----
  // The backend's table.
  const void* OpenGLES2Table() const { return backend_->OpenGLES2Table(); }
  // The live, not lost context made current, or null (call ignored).
  GlBackendContext* EnterGl(PP_Resource context);
  // `texture` is the name bound to the target TexImage2D specified (level 0 only is kept).
  void NoteTexImage(PP_Resource context, uint32_t texture, int32_t level,
                    const TextureImage& image);
  void NoteGenTextures(PP_Resource context, int32_t n, const uint32_t* textures);
  void NoteDeleteTextures(PP_Resource context, int32_t n, const uint32_t* textures);
  void NotePixelStore(PP_Resource context, uint32_t pname, int32_t param);
  void NoteViewportSet(PP_Resource context);
  void NoteScissorSet(PP_Resource context);

  // ---- Knobs (any thread) ----
  void SetFailCreation(bool fail) { fail_creation_ = fail; }
  void SetSwapDelay(std::chrono::milliseconds delay) { swap_delay_ms_ = delay.count(); }
  void SetManualSwaps(bool manual) { manual_swaps_ = manual; }
  // Marks the context lost; a pending swap completes with PP_ERROR_CONTEXT_LOST.
  bool MarkLost(PP_Resource context);

  // ---- Swaps and pictures ----
  bool CompletePendingSwap(PP_Instance instance);  // main thread
  bool SwapPending(PP_Instance instance) const;
  int64_t CompletedSwapCount(PP_Instance instance) const;
  std::optional<Picture> ReadPicture(PP_Resource context);  // main thread
  void SetCapture(PP_Instance instance, bool on);
  std::vector<Picture> TakeCaptured(PP_Instance instance);
  int64_t PixelReadbackCount() const { return readbacks_; }

  // ---- Queries (any thread) ----
  bool IsContext(PP_Resource context) const;
  PP_Instance InstanceOf(PP_Resource context) const;
  std::vector<PP_Resource> LiveContexts() const;
  bool IsLost(PP_Resource context) const;
  PP_Size Size(PP_Resource context) const;
  std::optional<TextureImage> TextureImageOf(PP_Resource context, uint32_t texture) const;
  std::vector<uint32_t> LiveTextures(PP_Resource context) const;
  int32_t UnpackAlignment(PP_Resource context) const;

 private:
  struct Context {
    std::unique_ptr<GlBackendContext> gl;  // used on the main thread only
    PP_Instance instance = 0;
    bool lost = false;
    PP_Size size = {0, 0};
    bool swap_pending = false;
    bool completion_queued = false;
    uint64_t swap_serial = 0;
    PP_CompletionCallback swap_callback = {nullptr, nullptr, 0};
    // GL state as the module set it:
    int32_t unpack_alignment = 4;
    std::map<uint32_t, TextureImage> texture_images;
    std::set<uint32_t> live_textures;
    bool viewport_set = false;
    bool scissor_set = false;
  };
  struct Capture {
    bool on = false;
    std::vector<Picture> pictures;
  };

  // Posts the callback with `result` (or answers it for an optional callback).
  int32_t FinishCallback(PP_CompletionCallback callback, int32_t result);
  void QueueCompletion(PP_Resource context, uint64_t serial, std::chrono::milliseconds delay);
  void CompleteSwap(PP_Resource context, uint64_t serial);
  void DestroyContext(PP_Resource context);
  Picture ReadBack(GlBackendContext* gl);

  MainLoop* loop_;            // not owned
  ResourceStore* resources_;  // not owned
  Recorder* recorder_;        // not owned
  std::function<bool(PP_Instance)> is_live_instance_;
  // Main thread. Declared before contexts_ so that it outlives them (~Graphics ends them first).
  std::unique_ptr<GlBackend> backend_;

  mutable std::mutex mu_;
  std::map<PP_Resource, Context> contexts_;         // guarded by mu_
  std::map<PP_Instance, int64_t> completed_swaps_;  // guarded by mu_
  std::map<PP_Instance, Capture> captures_;         // guarded by mu_
  uint64_t next_serial_ = 1;                        // guarded by mu_

  std::atomic<bool> fail_creation_{false};
  std::atomic<bool> manual_swaps_{false};
  std::atomic<int64_t> swap_delay_ms_{0};
  std::atomic<int64_t> readbacks_{0};
};

}  // namespace wfhost

#endif  // WFHOST_SRC_GRAPHICS_H_
