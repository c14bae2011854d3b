/*
 * Puts the public Host in front of HostImpl, passing calls on to its loop, graphics, recorder,
 * vars and resources. What it adds is a rule that one Host exists at a time, and a thread check
 * that refuses certain operations off the main thread. The constructor claims the global slot,
 * builds the HostImpl and then publishes it with SetCurrentHostImpl; the destructor undoes these
 * steps in reverse after shutting down.
 */
#include "wfhost/host.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "host_impl.h"
#include "interfaces.h"

namespace wfhost {
namespace {

// Null means the slot is free. Only the constructor claims it, and a failed construction or the
// destructor gives it back.
std::atomic<Host*> g_host{nullptr};

// Main-thread-only Host operations called elsewhere are refused, loudly.
bool OnMainThread(HostImpl& impl, const char* operation) {
  if (impl.loop().IsMainThread()) return true;
  std::fprintf(stderr, "wfhost: Host::%s called off the main thread; refused\n", operation);
  return false;
}

}  // namespace

Host::Host(GraphicsBackend backend) {
  // Tested before the slot is claimed, so this throw has nothing to undo.
  if (!GraphicsBackendBuilt(backend)) {
    throw std::invalid_argument(
        backend == GraphicsBackend::kEgl
            ? "wfhost::Host: this build has no EGL (Windows: GraphicsBackend::kWgl)"
            : "wfhost::Host: this build has no WGL (Linux: GraphicsBackend::kEgl)");
  }
  Host* expected = nullptr;
  // Succeeds only if the slot holds null, in one atomic step, so of two threads building a Host at
  // once just one gets through.
  if (!g_host.compare_exchange_strong(expected, this)) {
    throw std::logic_error("wfhost::Host: another Host is alive; only one may exist at a time");
  }
  try {
    impl_ = std::make_unique<HostImpl>(backend);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the slot must be
    // freed here; otherwise every later Host would be refused.
    g_host = nullptr;
    throw;
  }
  // Published only when HostImpl is complete, so it is not reached through this pointer half
  // built.
  SetCurrentHostImpl(impl_.get());
}

Host::~Host() {
  // The module's shutdown may still call the browser, so the tables keep answering until then.
  impl_->Shutdown();
  SetCurrentHostImpl(nullptr);
  impl_.reset();
  // Freed last, so a new Host can't be constructed while this one is still being taken down.
  g_host = nullptr;
}

Host* Host::Current() { return g_host.load(); }

GraphicsBackend Host::graphics_backend() const { return impl_->graphics().backend_kind(); }

// ---- Module ----

Status Host::LoadModule(const std::string& path) {
  if (!OnMainThread(*impl_, "LoadModule"))
    return Status::Error("LoadModule called off the main thread");
  // Checked before anything is opened, so a refused second load does not touch another library.
  if (impl_->module_loaded()) return Status::Error("a module is already loaded");
  std::string error;
  std::unique_ptr<LoadedModule> module = LoadedModule::Open(path, &error);
  if (!module) return Status::Error(error);
  // Ownership of the opened module passes to the HostImpl here.
  return impl_->Load(std::move(module));
}

// Same checks in the same order as the path overload; only the source of the module differs, being
// entry points already in this process.
Status Host::LoadModule(const ModuleEntryPoints& entry_points, const std::string& name) {
  if (!OnMainThread(*impl_, "LoadModule"))
    return Status::Error("LoadModule called off the main thread");
  if (impl_->module_loaded()) return Status::Error("a module is already loaded");
  std::string error;
  std::unique_ptr<LoadedModule> module = LoadedModule::InProcess(entry_points, name, &error);
  if (!module) return Status::Error(error);
  return impl_->Load(std::move(module));
}

// Off the main thread this only prints the refusal, and the module stays loaded.
void Host::UnloadModule() {
  if (OnMainThread(*impl_, "UnloadModule")) impl_->UnloadModule();
}

bool Host::module_loaded() const { return impl_->module_loaded(); }

const void* Host::GetPluginInterface(const std::string& name) const {
  return impl_->GetPluginInterface(name.c_str());
}

// ---- Browser interfaces ----

PPB_GetInterface Host::browser_interface_getter() { return &BrowserGetInterface; }

const void* Host::GetBrowserInterface(const char* name) { return BrowserGetInterface(name); }

std::vector<std::string> Host::ServedInterfaceNames() {
  std::vector<std::string> names;
  for (const ServedInterface& served : ServedInterfaces()) names.emplace_back(served.name);
  return names;
}

// ---- Instances ----

CreateInstanceResult Host::CreateInstance(const Attributes& attributes) {
  // A refusal is reported in the result's error as well as on stderr, so a caller can handle it
  // like other failures.
  if (!OnMainThread(*impl_, "CreateInstance")) {
    CreateInstanceResult result;
    result.error = "CreateInstance called off the main thread";
    return result;
  }
  return impl_->CreateInstance(attributes);
}

void Host::DestroyInstance(PP_Instance instance) {
  if (OnMainThread(*impl_, "DestroyInstance")) impl_->DestroyInstance(instance);
}

bool Host::IsLiveInstance(PP_Instance instance) const { return impl_->IsLiveInstance(instance); }

// Builds a view whose clip equals its rect, so all of it is visible: 800 by 600 gives both the
// origin 0, 0 and the size 800, 600. The other ViewState fields keep their defaults, and the
// overload below does the thread check.
void Host::ChangeView(PP_Instance instance, int32_t width, int32_t height, float device_scale,
                      float css_scale) {
  ViewState view;
  view.rect = {{0, 0}, {width, height}};
  view.clip = {{0, 0}, {width, height}};
  view.device_scale = device_scale;
  view.css_scale = css_scale;
  ChangeView(instance, view);
}

void Host::ChangeView(PP_Instance instance, const ViewState& view) {
  if (OnMainThread(*impl_, "ChangeView")) impl_->ChangeView(instance, view);
}

// The check comes first and short-circuits, so off the main thread nothing is sent and the answer
// is false.
bool Host::PostMessageToInstance(PP_Instance instance, const Value& message) {
  return OnMainThread(*impl_, "PostMessageToInstance") &&
         impl_->PostMessageToInstance(instance, message);
}

// ---- Main loop ----

void Host::RunUntilIdle() {
  if (OnMainThread(*impl_, "RunUntilIdle")) impl_->loop().RunUntilIdle();
}

// Off the main thread the loop can't be run, so the predicate is evaluated once, without waiting,
// and its answer returned.
bool Host::RunUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  if (!OnMainThread(*impl_, "RunUntil")) return predicate();
  return impl_->loop().RunUntil(predicate, timeout);
}

void Host::RunFor(std::chrono::milliseconds duration) {
  if (OnMainThread(*impl_, "RunFor")) impl_->loop().RunFor(duration);
}

void Host::StallMainThread(std::chrono::milliseconds duration) { impl_->loop().Stall(duration); }

// Has no thread check, as posting is how other threads hand work to the main thread.
void Host::PostTask(std::function<void()> task, std::chrono::milliseconds delay) {
  impl_->loop().Post(std::move(task), delay);
}

size_t Host::PendingTaskCount() const { return impl_->loop().PendingCount(); }

bool Host::IsMainThread() const { return impl_->loop().IsMainThread(); }

// ---- Graphics ----

void Host::SetSwapCompletionDelay(std::chrono::milliseconds delay) {
  // The delay is read when a swap is started, so a swap already waiting keeps the delay it began
  // with.
  impl_->graphics().SetSwapDelay(delay);
}

// Affects swaps started afterwards. One begun in manual mode still needs CompletePendingSwap after
// the mode is switched off, and one already queued completes by itself after it is switched on.
void Host::SetManualSwapCompletion(bool manual) { impl_->graphics().SetManualSwaps(manual); }

// False can mean a call off the main thread or that no swap is waiting to be queued. After true,
// the loop still has to run before the module hears of it.
bool Host::CompletePendingSwap(PP_Instance instance) {
  return OnMainThread(*impl_, "CompletePendingSwap") &&
         impl_->graphics().CompletePendingSwap(instance);
}

// Stays true after CompletePendingSwap until the queued task has settled the swap.
bool Host::SwapPending(PP_Instance instance) const {
  return impl_->graphics().SwapPending(instance);
}

int64_t Host::CompletedSwapCount(PP_Instance instance) const {
  return impl_->graphics().CompletedSwapCount(instance);
}

// An instance with no bound context gives nullopt. The thread check is left to ReadContextPicture.
std::optional<Picture> Host::ReadPresentedPicture(PP_Instance instance) {
  const PP_Resource context = impl_->BoundContext(instance);
  if (!context) return std::nullopt;
  return ReadContextPicture(context);
}

// nullopt stands for an unknown context or a call off the main thread; the latter also prints to
// stderr.
std::optional<Picture> Host::ReadContextPicture(PP_Resource context) {
  if (!OnMainThread(*impl_, "ReadContextPicture")) return std::nullopt;
  return impl_->graphics().ReadPicture(context);
}

void Host::SetPictureCapture(PP_Instance instance, bool on) {
  impl_->graphics().SetCapture(instance, on);
}

// Each call takes the pictures away, so a second call returns only those captured since.
std::vector<Picture> Host::TakeCapturedPictures(PP_Instance instance) {
  return impl_->graphics().TakeCaptured(instance);
}

int64_t Host::PixelReadbackCount() const { return impl_->graphics().PixelReadbackCount(); }

PP_Resource Host::BoundContext(PP_Instance instance) const { return impl_->BoundContext(instance); }

std::vector<PP_Resource> Host::LiveContexts() const { return impl_->graphics().LiveContexts(); }

// An unknown or already freed context also answers false.
bool Host::IsContextLost(PP_Resource context) const { return impl_->graphics().IsLost(context); }

PP_Size Host::ContextSize(PP_Resource context) const { return impl_->graphics().Size(context); }

std::optional<TextureImage> Host::TextureImageOf(PP_Resource context, uint32_t texture) const {
  return impl_->graphics().TextureImageOf(context, texture);
}

std::vector<uint32_t> Host::LiveTextures(PP_Resource context) const {
  return impl_->graphics().LiveTextures(context);
}

int32_t Host::UnpackAlignment(PP_Resource context) const {
  return impl_->graphics().UnpackAlignment(context);
}

// ---- GL recording and thread checks ----

void Host::SetGlRecording(bool on) { impl_->recorder().SetGlRecording(on); }
std::vector<GlCall> Host::GlCalls() const { return impl_->recorder().GlCalls(); }
void Host::ClearGlCalls() { impl_->recorder().ClearGlCalls(); }
int64_t Host::ThreadViolationCount() const { return impl_->recorder().ThreadViolationCount(); }
std::vector<std::string> Host::ThreadViolations() const {
  return impl_->recorder().ThreadViolations();
}

// ---- Records ----

std::vector<ConsoleEntry> Host::ConsoleEntries() const { return impl_->recorder().Console(); }
void Host::ClearConsoleEntries() { impl_->recorder().ClearConsole(); }
void Host::SetConsoleListener(std::function<void(const ConsoleEntry&)> listener) {
  impl_->recorder().SetConsoleListener(std::move(listener));
}
std::vector<PostedMessage> Host::PostedMessages() const { return impl_->recorder().Messages(); }

// Filters the recorded messages by instance and keeps their order; an instance that posted nothing
// gives an empty list.
std::vector<Value> Host::MessagesFrom(PP_Instance instance) const {
  std::vector<Value> out;
  for (PostedMessage& m : impl_->recorder().Messages()) {
    if (m.instance == instance) out.push_back(std::move(m.value));
  }
  return out;
}

void Host::ClearPostedMessages() { impl_->recorder().ClearMessages(); }
void Host::SetMessageListener(std::function<void(const PostedMessage&)> listener) {
  impl_->recorder().SetMessageListener(std::move(listener));
}
std::vector<std::string> Host::UnknownInterfaces() const {
  return impl_->recorder().UnknownInterfaces();
}

// ---- Vars and resources ----

int64_t Host::LiveVarCount() const { return impl_->vars().LiveCount(); }
int64_t Host::LiveResourceCount() const { return impl_->resources().LiveCount(); }
int64_t Host::LiveInstanceCount() const { return impl_->LiveInstanceCount(); }
// Adds the bad releases of vars and of resources, so a nonzero sum does not tell which kind it
// was.
int64_t Host::StrayReferenceCount() const {
  return impl_->vars().BadReleaseCount() + impl_->resources().BadReleaseCount();
}
PP_Var Host::ValueToVar(const Value& value) { return impl_->vars().FromValue(value); }

// The error text is dropped here; the caller sees only the optional.
std::optional<Value> Host::VarToValue(PP_Var var) const {
  std::string error;
  return impl_->vars().ToValue(var, &error);
}

// ---- Fault knobs ----

void Host::WithholdInterface(const std::string& name) { impl_->Withhold(name); }
void Host::RestoreInterface(const std::string& name) { impl_->Restore(name); }
// While set, Graphics::Create returns 0 before it reaches the backend, and without a console
// entry. Contexts that already exist are not affected.
void Host::SetFailContextCreation(bool fail) { impl_->graphics().SetFailCreation(fail); }
void Host::SetFailBindGraphics(bool fail) { impl_->SetFailBindGraphics(fail); }

// A refusal off the main thread reads as false, and no context is touched.
bool Host::LoseContext(PP_Instance instance) {
  return OnMainThread(*impl_, "LoseContext") && impl_->LoseContext(instance);
}

}  // namespace wfhost
