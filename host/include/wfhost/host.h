// wfhost::Host: the headless browser stand-in. It loads one module, serves the browser
// interfaces to it, runs the main plugin thread as an explicit loop, gives every 3D context a
// real OpenGL ES context (Mesa, surfaceless EGL) or, where there is none, a GL recorder, and
// records what the module did.
//
// Threads: the thread that constructs the Host is the main plugin thread. Every Host operation
// marked "main thread" must be called there (the loop, module loading, instances, GL queries);
// a call from elsewhere is refused and printed to stderr. Records, counts and knobs may be read
// or set from any thread. The module's browser calls may come from any thread; PPB_OpenGLES2 and
// PPB_Graphics3D calls off the main thread are refused and counted as thread violations.
//
// One Host at a time: the C getter handed to the module has no user data, so the live Host is
// process-wide. Constructing a second while one lives throws std::logic_error.
#ifndef WFHOST_HOST_H_
#define WFHOST_HOST_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ppapi/c/pp_types.h"
#include "ppapi/c/pp_var.h"
#include "ppapi/c/ppb.h"
#include "ppapi/c/ppp.h"
#include "wfhost/picture.h"
#include "wfhost/records.h"
#include "wfhost/value.h"

namespace wfhost {

class HostImpl;

// How the 3D contexts draw.
// - kEgl: a real OpenGL ES context each (Mesa, surfaceless EGL); pictures have pixels.
// - kWgl: a desktop OpenGL context each, made through WGL on a hidden window (Windows; under
//   Wine, Mesa through GLX on an X display), that the GLES2 interface serves as OpenGL ES 2.0:
//   ES 2.0 strings, shaders without "#version" compiled as GLSL ES 1.00 with the module's text
//   and line numbers kept; pictures have pixels.
// - kRecorder: no GL. The GLES2 interface keeps what the module and tests read back (object
//   names, bindings, compile and link status as success, uniform and attribute locations as
//   small stable numbers, texture images, pixel store, viewport; glGetError answers no error)
//   and draws nothing: presented pictures are empty. Calls are recorded as with the others.
enum class GraphicsBackend { kEgl, kRecorder, kWgl };

// Whether this build has the backend: kRecorder always, kEgl where EGL is built (Linux), kWgl
// on Windows.
bool GraphicsBackendBuilt(GraphicsBackend backend);
// The backend a Host gets by default, decided when first asked: kRecorder when the environment
// variable WFHOST_GL is "recorder"; otherwise kEgl where built, and on Windows kWgl when a WGL
// context can be made (tried once; if not, a line on stderr says why and kRecorder it is).
GraphicsBackend DefaultGraphicsBackend();
// Whether a default Host draws pixels. Tests that read pictures skip without them.
bool PixelsAvailable();

// Success, or a one-line message saying what went wrong.
struct Status {
  bool ok = true;
  std::string message;

  static Status Ok() { return {}; }
  static Status Error(std::string text) { return {false, std::move(text)}; }
  explicit operator bool() const { return ok; }
};

// The three entry points of a module linked into the calling program. shutdown may be null.
struct ModuleEntryPoints {
  PP_InitializeModule_Func initialize = nullptr;
  PP_GetInterface_Func get_interface = nullptr;
  PP_ShutdownModule_Func shutdown = nullptr;
};

// Embed attributes in element order (names and values are byte strings).
using Attributes = std::vector<std::pair<std::string, std::string>>;

struct CreateInstanceResult {
  PP_Instance instance = 0;  // 0 when no instance could be made (see error)
  bool created = false;      // DidCreate's answer; on false the host already destroyed it
  std::string error;         // why no instance was made (no module, no PPP_Instance;1.1)
};

// Everything a view resource reports. Rect and clip default to (0, 0, width, height).
struct ViewState {
  PP_Rect rect = {{0, 0}, {0, 0}};
  PP_Rect clip = {{0, 0}, {0, 0}};
  float device_scale = 1.0f;
  float css_scale = 1.0f;
  bool fullscreen = false;
  bool visible = true;
  bool page_visible = true;
  PP_Point scroll_offset = {0, 0};
};

class Host {
 public:
  static constexpr PP_Module kModuleId = 1;

  // The calling thread becomes the main thread. Throws std::logic_error if a Host lives, and
  // std::invalid_argument for a backend this build lacks.
  explicit Host(GraphicsBackend backend = DefaultGraphicsBackend());
  ~Host();  // destroys live instances, unloads the module, ends every GL context
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The live Host, or null.
  static Host* Current();

  GraphicsBackend graphics_backend() const;
  bool pixels_available() const { return graphics_backend() != GraphicsBackend::kRecorder; }

  // ---- Module (main thread) ----
  // Loads the file (dlopen(RTLD_NOW | RTLD_LOCAL); on Windows LoadLibraryEx, which finds the
  // module's own DLLs beside it), looks up the exports, calls PPP_InitializeModule(kModuleId,
  // getter). Errors: the file does not load (the system's text), a required export is missing
  // (named), PPP_InitializeModule answered non-zero (the code), a module is already loaded.
  Status LoadModule(const std::string& path);
  // The same for entry points linked into this program; `name` is used in messages.
  Status LoadModule(const ModuleEntryPoints& entry_points,
                    const std::string& name = "in-process module");
  // Destroys live instances (DidDestroy), drops queued main-thread tasks (they may point into
  // the module), calls PPP_ShutdownModule if exported, then unloads the file. No-op without a
  // module.
  void UnloadModule();
  bool module_loaded() const;

  // The module's PPP_GetInterface answer; null for an unknown name or without a module.
  const void* GetPluginInterface(const std::string& name) const;
  template <typename T>
  const T* GetPluginInterfaceAs(const std::string& name) const {
    return static_cast<const T*>(GetPluginInterface(name));
  }

  // ---- Browser interfaces (any thread) ----
  // The getter handed to the module (same as GetBrowserInterface). An unknown name answers null
  // and is recorded; a withheld name answers null.
  static PPB_GetInterface browser_interface_getter();
  static const void* GetBrowserInterface(const char* name);
  template <typename T>
  static const T* BrowserInterfaceAs(const char* name) {
    return static_cast<const T*>(GetBrowserInterface(name));
  }
  // Every name the host serves ("PPB_Core;1.0", ..., "PPB_OpenGLES2;1.0").
  static std::vector<std::string> ServedInterfaceNames();

  // ---- Instances (main thread) ----
  // Calls PPP_Instance;1.1 DidCreate with the attribute arrays. On PP_FALSE the host calls
  // DidDestroy and forgets the instance, as a browser does.
  CreateInstanceResult CreateInstance(const Attributes& attributes);
  // DidDestroy, then unbinds its graphics. Unknown handles are ignored.
  void DestroyInstance(PP_Instance instance);
  bool IsLiveInstance(PP_Instance instance) const;
  // Makes a view resource, calls DidChangeView, then drops the host's reference (a module that
  // keeps the view takes its own).
  void ChangeView(PP_Instance instance, int32_t width, int32_t height, float device_scale = 1.0f,
                  float css_scale = 1.0f);
  void ChangeView(PP_Instance instance, const ViewState& view);
  // Calls PPP_Messaging HandleMessage with a var holding one reference for the module. Answers
  // false (and sends nothing) for an unknown instance or a module without PPP_Messaging;1.0.
  bool PostMessageToInstance(PP_Instance instance, const Value& message);

  // ---- Main plugin thread loop (main thread) ----
  // Runs every task that is due now, including ones they post with no delay, then returns.
  // Does not wait for delayed tasks. Runs nothing while stalled.
  void RunUntilIdle();
  // Runs tasks (waiting for them as they fall due) until predicate() is true or the timeout
  // passes. The predicate is checked before each task. Answers predicate()'s last value.
  bool RunUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
  // Runs tasks as they fall due for this long.
  void RunFor(std::chrono::milliseconds duration);
  // For the next `duration`, the loop runs no task while time passes (a busy main thread).
  // Tasks keep queueing and run once the stall is over. Any thread.
  void StallMainThread(std::chrono::milliseconds duration);
  // Queues a task for the main loop (any thread), like CallOnMainThread.
  void PostTask(std::function<void()> task,
                std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  size_t PendingTaskCount() const;  // any thread
  bool IsMainThread() const;        // any thread

  // ---- Graphics: swaps and pictures ----
  // Swap completions run on the main loop this long after SwapBuffers (default 0). Any thread.
  void SetSwapCompletionDelay(std::chrono::milliseconds delay);
  // In manual mode a swap stays pending until CompletePendingSwap. Any thread.
  void SetManualSwapCompletion(bool manual);
  // Queues the completion of the instance's pending swap (it runs on the next loop turn).
  // Answers whether one was pending. Main thread.
  bool CompletePendingSwap(PP_Instance instance);
  bool SwapPending(PP_Instance instance) const;  // any thread
  // Swaps completed with PP_OK on contexts the instance created. Any thread.
  int64_t CompletedSwapCount(PP_Instance instance) const;
  // Reads the instance's bound context's presented picture (RGBA, top row first). nullopt when
  // nothing is bound; an empty picture when it has no size or the backend draws no pixels
  // (kRecorder). Main thread.
  std::optional<Picture> ReadPresentedPicture(PP_Instance instance);
  // The same for any live context, bound or not.
  std::optional<Picture> ReadContextPicture(PP_Resource context);
  // While on, every completed swap of the instance's contexts reads its picture into a list.
  void SetPictureCapture(PP_Instance instance, bool on);            // main thread
  std::vector<Picture> TakeCapturedPictures(PP_Instance instance);  // main thread
  // Pixel read-backs done so far (proves that a swap reads no pixels by itself); with kRecorder
  // the read-backs asked for, each giving an empty picture. Any thread.
  int64_t PixelReadbackCount() const;

  // ---- Graphics: contexts and GL state (any thread unless noted) ----
  PP_Resource BoundContext(PP_Instance instance) const;  // 0 when none
  std::vector<PP_Resource> LiveContexts() const;
  bool IsContextLost(PP_Resource context) const;
  PP_Size ContextSize(PP_Resource context) const;  // as ResizeBuffers last set it
  // Level 0 of `texture` as last given to TexImage2D on that context.
  std::optional<TextureImage> TextureImageOf(PP_Resource context, uint32_t texture) const;
  // Texture names generated and not yet deleted on that context, ascending.
  std::vector<uint32_t> LiveTextures(PP_Resource context) const;
  // GL_UNPACK_ALIGNMENT as the module last set it on that context (4 until set).
  int32_t UnpackAlignment(PP_Resource context) const;

  // ---- GL call recording and thread checks (any thread) ----
  void SetGlRecording(bool on);
  std::vector<GlCall> GlCalls() const;
  void ClearGlCalls();
  // PPB_OpenGLES2 / PPB_Graphics3D calls that arrived off the main thread and were not served,
  // by call name ("Clear", "Graphics3D.SwapBuffers"). Each is also printed to stderr.
  int64_t ThreadViolationCount() const;
  std::vector<std::string> ThreadViolations() const;

  // ---- Records (any thread) ----
  std::vector<ConsoleEntry> ConsoleEntries() const;
  void ClearConsoleEntries();
  // Called for each new console entry on the thread that wrote it, outside host locks.
  void SetConsoleListener(std::function<void(const ConsoleEntry&)> listener);
  std::vector<PostedMessage> PostedMessages() const;
  std::vector<Value> MessagesFrom(PP_Instance instance) const;
  void ClearPostedMessages();
  // Called for each message the module sends, on the thread that posted it, outside host locks.
  void SetMessageListener(std::function<void(const PostedMessage&)> listener);
  // Names asked for through the getter that the host does not know (withheld ones excluded).
  std::vector<std::string> UnknownInterfaces() const;

  // ---- Vars and resources (any thread) ----
  int64_t LiveVarCount() const;
  int64_t LiveResourceCount() const;
  int64_t LiveInstanceCount() const;
  // AddRef / Release calls (vars through PPB_Var, resources through PPB_Core) on ids that were
  // not alive: each one is a reference-counting fault in the module.
  int64_t StrayReferenceCount() const;
  // A var for the value, holding one reference for the caller.
  PP_Var ValueToVar(const Value& value);
  // A copy of the var's value; nullopt for a cyclic graph, a dead id or an object var. A
  // resource var copies as null.
  std::optional<Value> VarToValue(PP_Var var) const;

  // ---- Fault knobs (any thread unless noted) ----
  // Answer null for exactly this name ("PPB_Core;1.0", "PPB_Var;1.2").
  void WithholdInterface(const std::string& name);
  void RestoreInterface(const std::string& name);
  void SetFailContextCreation(bool fail);  // PPB_Graphics3D Create answers 0
  void SetFailBindGraphics(bool fail);     // PPB_Instance BindGraphics answers PP_FALSE
  // Marks the instance's bound context lost (its pending swap completes with
  // PP_ERROR_CONTEXT_LOST, its GL calls are ignored from now on) and calls the module's
  // PPP_Graphics_3D;1.0 Graphics3DContextLost if it answers that interface. Answers whether a
  // context was bound. Main thread.
  bool LoseContext(PP_Instance instance);

 private:
  std::unique_ptr<HostImpl> impl_;
};

}  // namespace wfhost

#endif  // WFHOST_HOST_H_
