/*
 * Keeps the table of live 3D contexts and carries each one from creation through resizes and swaps
 * to its end. A swap runs from SwapBuffers, which records it and presents, to a posted
 * CompleteSwap, which waits for the GL, settles the bookkeeping and calls the module back. mu_
 * covers the bookkeeping alone: the methods fetch a backend pointer under the lock, release it,
 * and only then touch GL or run a callback. The Note* methods mirror GL state as the module sets
 * it, and the queries at the end answer from that mirror without asking the GL.
 */
#include "graphics.h"

#include <algorithm>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/pp_graphics_3d.h"
#include "ppapi/c/ppb_console.h"

namespace wfhost {
namespace {

// Counts name and value pairs, so at most 128 integers are read from a list.
constexpr int kMaxAttributePairs = 64;         // a list without its terminator stops here
constexpr uint32_t kUnpackAlignment = 0x0CF5;  // GL_UNPACK_ALIGNMENT
// The longest the idle main thread waits for a presented picture at once before it looks for
// other work again.
constexpr std::chrono::microseconds kPresentWait(2000);

// A width or height left at 0 means no size was given, and Create then skips its first
// ResizeBuffers.
struct CreateAttributes {
  int32_t width = 0;
  int32_t height = 0;
  bool depth_stencil = false;
};

// Reads name and value pairs up to the terminator; a null list gives the defaults. If a size name
// is repeated, the last one wins. For example {WIDTH, 640, HEIGHT, 480, DEPTH_SIZE, 24, NONE}
// gives 640 by 480 with depth_stencil set.
CreateAttributes ParseAttributes(const int32_t* list) {
  CreateAttributes out;
  for (int i = 0; list && i < kMaxAttributePairs && list[2 * i] != PP_GRAPHICS3DATTRIB_NONE; ++i) {
    const int32_t name = list[2 * i];
    const int32_t value = list[2 * i + 1];
    switch (name) {
      case PP_GRAPHICS3DATTRIB_WIDTH:
        out.width = value;
        break;
      case PP_GRAPHICS3DATTRIB_HEIGHT:
        out.height = value;
        break;
      case PP_GRAPHICS3DATTRIB_DEPTH_SIZE:
      case PP_GRAPHICS3DATTRIB_STENCIL_SIZE:
        // Depth and stencil share one flag that is only ever raised: a depth of 24 followed by a
        // stencil of 0 still leaves it true.
        if (value > 0) out.depth_stencil = true;
        break;
      default:
        break;  // colour sizes, samples, swap behaviour: RGBA8 without samples serves all
    }
  }
  return out;
}

}  // namespace

Graphics::Graphics(std::unique_ptr<GlBackend> backend, MainLoop* loop, ResourceStore* resources,
                   Recorder* recorder, std::function<bool(PP_Instance)> is_live_instance)
    : loop_(loop),
      resources_(resources),
      recorder_(recorder),
      is_live_instance_(std::move(is_live_instance)),
      backend_(std::move(backend)) {}

Graphics::~Graphics() { DestroyAll(); }

// Returns 0 on every failure, but only a refusal by the backend also leaves a console entry.
PP_Resource Graphics::Create(PP_Instance instance, PP_Resource share_context,
                             const int32_t* attributes) {
  if (fail_creation_ || !is_live_instance_(instance)) return 0;
  const GlBackendContext* share = nullptr;
  if (share_context != 0) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = contexts_.find(share_context);
    if (it == contexts_.end() || it->second.lost) return 0;
    // The raw pointer stays good after the unlock because contexts are destroyed on the main
    // thread, where Create itself runs.
    share = it->second.gl.get();
  }
  std::string error;
  const CreateAttributes wanted = ParseAttributes(attributes);
  std::unique_ptr<GlBackendContext> gl =
      backend_->CreateContext(share, wanted.depth_stencil, &error);
  if (!gl) {
    recorder_->AddConsole({instance, PP_LOGLEVEL_ERROR, "wfhost", "no 3D context: " + error});
    return 0;
  }
  // The id is taken only once the GL context exists, so a failed creation leaves no resource
  // behind to release.
  const PP_Resource id = resources_->Create(ResourceKind::kGraphics3D, instance);
  {
    std::lock_guard<std::mutex> lock(mu_);
    Context& c = contexts_[id];
    c.gl = std::move(gl);
    c.instance = instance;
  }
  // A size given at creation counts as the first ResizeBuffers.
  if (wanted.width > 0 && wanted.height > 0) ResizeBuffers(id, wanted.width, wanted.height);
  return id;
}

int32_t Graphics::GetError(PP_Resource context) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it == contexts_.end()) return PP_ERROR_BADRESOURCE;
  return it->second.lost ? PP_ERROR_CONTEXT_LOST : PP_OK;
}

// The checks run in a fixed order: unknown context, bad size, then lost. A width of -1 on a lost
// context therefore reports PP_ERROR_BADARGUMENT, not the loss.
int32_t Graphics::ResizeBuffers(PP_Resource context, int32_t width, int32_t height) {
  GlBackendContext* gl = nullptr;
  bool set_viewport = false;
  bool set_scissor = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = contexts_.find(context);
    if (it == contexts_.end()) return PP_ERROR_BADRESOURCE;
    if (width < 0 || height < 0) return PP_ERROR_BADARGUMENT;
    if (width > kMaxContextSide || height > kMaxContextSide) return PP_ERROR_NOMEMORY;
    Context& c = it->second;
    if (c.lost) return PP_ERROR_CONTEXT_LOST;
    gl = c.gl.get();
    c.size = {width, height};
    // As a surface's first size sets them on a new context, unless the module already did.
    if (width > 0 && height > 0) {
      // Both flags must be read before the next line sets them. A 0 by 0 size does not count as
      // the first: after 0 by 0, 640 by 480 sets the viewport, and a later 800 by 600 leaves it
      // alone.
      set_viewport = !c.viewport_set;
      set_scissor = !c.scissor_set;
      c.viewport_set = c.scissor_set = true;
    }
  }
  if (!gl->MakeCurrent()) return PP_ERROR_FAILED;
  gl->Resize(width, height, set_viewport, set_scissor);
  return PP_OK;
}

// With the optional flag the result is the return value and the callback never runs; otherwise it
// runs later from the loop, not inside the module's own call. SwapBuffers gets here with mu_ held
// on some paths, so nothing in this method may lock mu_ or call the module directly.
int32_t Graphics::FinishCallback(PP_CompletionCallback callback, int32_t result) {
  if (callback.flags & PP_COMPLETIONCALLBACK_FLAG_OPTIONAL) return result;
  loop_->Post([callback, result] { callback.func(callback.user_data, result); },
              MainLoop::Clock::duration::zero());
  return PP_OK_COMPLETIONPENDING;
}

// Allows one pending swap per context. Errors go through FinishCallback, but an accepted swap
// returns pending even for an optional callback, since its result comes through CompleteSwap.
int32_t Graphics::SwapBuffers(PP_Resource context, PP_CompletionCallback callback) {
  if (!callback.func) return PP_ERROR_BLOCKS_MAIN_THREAD;  // only the main thread gets here
  GlBackendContext* gl = nullptr;
  PP_Instance instance = 0;
  uint64_t serial = 0;
  // Read once, because another thread may flip the knob midway: completion_queued and the decision
  // to queue below must agree, or a swap could be left with no task or be given two.
  const bool manual = manual_swaps_;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = contexts_.find(context);
    if (it == contexts_.end()) return FinishCallback(callback, PP_ERROR_BADRESOURCE);
    Context& c = it->second;
    if (c.lost) return FinishCallback(callback, PP_ERROR_CONTEXT_LOST);
    instance = c.instance;
    if (!c.swap_pending) {
      c.swap_pending = true;
      c.completion_queued = !manual;
      // The serial ties a completion task to this one swap. A task posted for serial 7 does
      // nothing if the context has moved on to serial 8.
      c.swap_serial = serial = next_serial_++;
      c.swap_callback = callback;
      gl = c.gl.get();
    }
  }
  // gl was left null because a swap is already pending; the earlier swap and its callback stay
  // untouched.
  if (!gl) {
    recorder_->AddConsole({instance, PP_LOGLEVEL_ERROR, "wfhost",
                           "PPB_Graphics3D.SwapBuffers: a swap is already pending"});
    return FinishCallback(callback, PP_ERROR_INPROGRESS);
  }
  // If the context can't be made current nothing is presented, yet the swap stays pending and
  // still completes, so the module gets its callback.
  if (gl->MakeCurrent()) gl->Present();
  if (!manual) QueueCompletion(context, serial, std::chrono::milliseconds(swap_delay_ms_.load()));
  return PP_OK_COMPLETIONPENDING;
}

// The task carries the id and serial rather than a pointer, so it can find the context gone and do
// nothing. Callers may hold mu_, which CompleteSwap locks itself, so this must only post.
void Graphics::QueueCompletion(PP_Resource context, uint64_t serial,
                               std::chrono::milliseconds delay) {
  loop_->Post([this, context, serial] { CompleteSwap(context, serial); }, delay);
}

// Works in two locked steps with the GL wait between them: the first picks the context to wait on,
// the second checks again and settles the swap.
void Graphics::CompleteSwap(PP_Resource context, uint64_t serial) {
  PP_CompletionCallback callback;
  int32_t result;
  GlBackendContext* capture_from = nullptr;
  PP_Instance instance;
  GlBackendContext* presenting = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = contexts_.find(context);
    if (it == contexts_.end()) return;
    const Context& c = it->second;
    if (!c.swap_pending || c.swap_serial != serial) return;
    // A lost context has no picture to wait for, so its swap goes straight on to report the loss.
    if (!c.lost) presenting = c.gl.get();
  }
  // A swap completes once the GL has finished its picture, as a display's would. Until then
  // the main thread runs whatever else is due, and waits for the GL only when nothing is.
  if (presenting && presenting->MakeCurrent() &&
      !presenting->PresentFinished(loop_->HasDueTask() ? std::chrono::microseconds(0)
                                                       : kPresentWait)) {
    // Tries again with the same serial. swap_pending and completion_queued stay set meanwhile, so
    // MarkLost does not queue a second task.
    loop_->Post([this, context, serial] { CompleteSwap(context, serial); },
                MainLoop::Clock::duration::zero());
    return;
  }
  {
    // The lock was open during the wait, and MarkLost may come from any thread, so the state is
    // looked up afresh and the result taken from it now.
    std::lock_guard<std::mutex> lock(mu_);
    auto it = contexts_.find(context);
    if (it == contexts_.end()) return;
    Context& c = it->second;
    if (!c.swap_pending || c.swap_serial != serial) return;
    // Cleared before the callback runs, so that the callback can start the next swap without
    // getting PP_ERROR_INPROGRESS.
    c.swap_pending = false;
    c.completion_queued = false;
    callback = c.swap_callback;
    instance = c.instance;
    result = c.lost ? PP_ERROR_CONTEXT_LOST : PP_OK;
    if (result == PP_OK) {
      ++completed_swaps_[instance];
      auto cap = captures_.find(instance);
      if (cap != captures_.end() && cap->second.on) capture_from = c.gl.get();
    }
  }
  // The picture is read before the callback, which may draw and present the next one over it.
  if (capture_from) {
    Picture picture = ReadBack(capture_from);
    std::lock_guard<std::mutex> lock(mu_);
    captures_[instance].pictures.push_back(std::move(picture));
  }
  // Runs last and without mu_, since the module may call straight back into methods that lock it.
  callback.func(callback.user_data, result);
}

// A free from another thread is posted, so until that task runs the context is still in the table
// and the queries still find it.
void Graphics::OnContextFreed(PP_Resource context) {
  if (loop_->IsMainThread()) {
    DestroyContext(context);
  } else {
    loop_->Post([this, context] { DestroyContext(context); }, MainLoop::Clock::duration::zero());
  }
}

// Takes the entry out under the lock and frees the GL object after it. A pending swap ends here
// with PP_ERROR_ABORTED; a completion task still queued for it finds no entry and returns, so the
// callback runs once.
void Graphics::DestroyContext(PP_Resource context) {
  Context dead;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = contexts_.find(context);
    if (it == contexts_.end()) return;
    dead = std::move(it->second);
    contexts_.erase(it);
  }
  if (dead.swap_pending) {
    const PP_CompletionCallback callback = dead.swap_callback;
    loop_->Post([callback] { callback.func(callback.user_data, PP_ERROR_ABORTED); },
                MainLoop::Clock::duration::zero());
  }
  dead.gl.reset();
}

// Empties the table in one step, so lookups fail before the GL objects go. Unlike DestroyContext
// it posts no callbacks. A second call finds nothing to do, which lets the destructor follow an
// explicit call.
void Graphics::DestroyAll() {
  std::map<PP_Resource, Context> dead;
  {
    std::lock_guard<std::mutex> lock(mu_);
    dead.swap(contexts_);
  }
  dead.clear();  // GL objects go first; the backend (an EGL display) goes with Graphics
}

GlBackendContext* Graphics::EnterGl(PP_Resource context) {
  GlBackendContext* gl;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = contexts_.find(context);
    if (it == contexts_.end() || it->second.lost) return nullptr;
    gl = it->second.gl.get();
  }
  return gl->MakeCurrent() ? gl : nullptr;
}

void Graphics::NoteTexImage(PP_Resource context, uint32_t texture, int32_t level,
                            const TextureImage& image) {
  if (level != 0) return;
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it != contexts_.end()) it->second.texture_images[texture] = image;
}

void Graphics::NoteGenTextures(PP_Resource context, int32_t n, const uint32_t* textures) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it == contexts_.end() || !textures) return;
  for (int32_t i = 0; i < n; ++i) it->second.live_textures.insert(textures[i]);
}

// Forgets the names and their recorded images together, so a reused name does not show an old
// image. Names that were never recorded are ignored.
void Graphics::NoteDeleteTextures(PP_Resource context, int32_t n, const uint32_t* textures) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it == contexts_.end() || !textures) return;
  for (int32_t i = 0; i < n; ++i) {
    it->second.live_textures.erase(textures[i]);
    it->second.texture_images.erase(textures[i]);
  }
}

// Keeps the last accepted value: with 4 stored, a call with 3 leaves 4.
void Graphics::NotePixelStore(PP_Resource context, uint32_t pname, int32_t param) {
  if (pname != kUnpackAlignment) return;
  if (param != 1 && param != 2 && param != 4 && param != 8) return;  // GL refuses these
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it != contexts_.end()) it->second.unpack_alignment = param;
}

// From here on ResizeBuffers leaves the viewport to the module.
void Graphics::NoteViewportSet(PP_Resource context) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it != contexts_.end()) it->second.viewport_set = true;
}

void Graphics::NoteScissorSet(PP_Resource context) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it != contexts_.end()) it->second.scissor_set = true;
}

// Nothing clears the mark again, and the GL object stays until the context is freed. Returns false
// only for an unknown context.
bool Graphics::MarkLost(PP_Resource context) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it == contexts_.end()) return false;
  Context& c = it->second;
  c.lost = true;
  // A swap with a task already queued needs no other, since that task will see the loss. A manual
  // swap has none yet and gets one here.
  if (c.swap_pending && !c.completion_queued) {
    c.completion_queued = true;
    QueueCompletion(context, c.swap_serial, std::chrono::milliseconds(0));
  }
  return true;
}

// Queues one waiting swap per call, the lowest context id first. True means its completion is
// queued; the swap stays pending until the loop runs that task.
bool Graphics::CompletePendingSwap(PP_Instance instance) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& [id, c] : contexts_) {
    if (c.instance == instance && c.swap_pending && !c.completion_queued) {
      c.completion_queued = true;
      QueueCompletion(id, c.swap_serial, std::chrono::milliseconds(0));
      return true;
    }
  }
  return false;
}

bool Graphics::SwapPending(PP_Instance instance) const {
  std::lock_guard<std::mutex> lock(mu_);
  return std::any_of(contexts_.begin(), contexts_.end(), [&](const auto& kv) {
    return kv.second.instance == instance && kv.second.swap_pending;
  });
}

// Counted per instance, so the number outlives the contexts that made the swaps. Lost and aborted
// swaps are not in it.
int64_t Graphics::CompletedSwapCount(PP_Instance instance) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = completed_swaps_.find(instance);
  return it == completed_swaps_.end() ? 0 : it->second;
}

// The counter goes up even when the context can't be made current and an empty picture is
// returned.
Picture Graphics::ReadBack(GlBackendContext* gl) {
  ++readbacks_;
  if (!gl->MakeCurrent()) return {};
  return gl->ReadPresented();
}

// Has no check for loss, so only an unknown context gives nullopt.
std::optional<Picture> Graphics::ReadPicture(PP_Resource context) {
  GlBackendContext* gl;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = contexts_.find(context);
    if (it == contexts_.end()) return std::nullopt;
    gl = it->second.gl.get();
  }
  return ReadBack(gl);
}

// Turning capture off keeps the pictures gathered so far until TakeCaptured fetches them.
void Graphics::SetCapture(PP_Instance instance, bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  captures_[instance].on = on;
}

// Hands over the stored pictures and leaves the list empty; whether capture is on does not change.
std::vector<Picture> Graphics::TakeCaptured(PP_Instance instance) {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Picture> out;
  auto it = captures_.find(instance);
  if (it != captures_.end()) out.swap(it->second.pictures);
  return out;
}

bool Graphics::IsContext(PP_Resource context) const {
  std::lock_guard<std::mutex> lock(mu_);
  return contexts_.count(context) != 0;
}

PP_Instance Graphics::InstanceOf(PP_Resource context) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  return it == contexts_.end() ? 0 : it->second.instance;
}

std::vector<PP_Resource> Graphics::LiveContexts() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<PP_Resource> out;
  for (const auto& kv : contexts_) out.push_back(kv.first);
  return out;
}

// False for an unknown context too; IsContext tells the two cases apart.
bool Graphics::IsLost(PP_Resource context) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  return it != contexts_.end() && it->second.lost;
}

PP_Size Graphics::Size(PP_Resource context) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  return it == contexts_.end() ? PP_Size{0, 0} : it->second.size;
}

std::optional<TextureImage> Graphics::TextureImageOf(PP_Resource context, uint32_t texture) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it == contexts_.end()) return std::nullopt;
  auto image = it->second.texture_images.find(texture);
  if (image == it->second.texture_images.end()) return std::nullopt;
  return image->second;
}

std::vector<uint32_t> Graphics::LiveTextures(PP_Resource context) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  if (it == contexts_.end()) return {};
  return std::vector<uint32_t>(it->second.live_textures.begin(), it->second.live_textures.end());
}

// An unknown context answers 4, the value GL itself starts with.
int32_t Graphics::UnpackAlignment(PP_Resource context) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = contexts_.find(context);
  return it == contexts_.end() ? 4 : it->second.unpack_alignment;
}

}  // namespace wfhost
