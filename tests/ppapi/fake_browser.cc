/*
 * Plays the browser's side of the PPAPI C ABI in process, so that tests can hand a module working
 * function tables and then inspect what it did with them. GetInterface turns a name into a static
 * table, whose functions find the live FakeBrowser through g_current and work on its maps of vars
 * and resources. Both kinds of object are reference counted, and an entry is erased when its count
 * reaches 0. Code that touches this state takes one non-recursive mutex, and helpers ending in
 * Locked expect it to be held already. Completion callbacks are queued until the test calls
 * RunPendingCallbacks.
 */
#include "tests/ppapi/fake_browser.h"

#include <cstring>
#include <utility>

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_core.h"
#include "ppapi/c/ppb_graphics_3d.h"
#include "ppapi/c/ppb_instance.h"
#include "ppapi/c/ppb_messaging.h"
#include "ppapi/c/ppb_var.h"
#include "ppapi/c/ppb_var_array.h"
#include "ppapi/c/ppb_var_dictionary.h"
#include "ppapi/c/ppb_view.h"

namespace wf_test {
namespace {

// Set by the constructor and cleared by the destructor. The table functions are plain function
// pointers with no argument that could name a browser, so this pointer is their way to the state.
FakeBrowser* g_current = nullptr;

PP_Bool ToBool(bool value) { return value ? PP_TRUE : PP_FALSE; }

}  // namespace

// The C tables. Every function takes the lock of the current browser for its whole body.
struct BrowserTables {
  using Lock = std::lock_guard<std::mutex>;
  // Dereferences g_current without a check, so a table function that reaches for the state must
  // run while a FakeBrowser exists. The struct sees that class's private members because the
  // header names it a friend.
  static FakeBrowser& B() { return FakeBrowser::Current(); }

  // Core.
  static void AddRefResource(PP_Resource resource) {
    Lock lock(B().mutex_);
    if (auto* entry = B().FindResourceLocked(resource)) {
      ++entry->refs;
    }
  }
  static void ReleaseResource(PP_Resource resource) {
    Lock lock(B().mutex_);
    if (auto* entry = B().FindResourceLocked(resource)) {
      // A resource with two references survives the first release (2 to 1) and is erased by the
      // second (1 to 0).
      if (--entry->refs == 0) {
        B().resources_.erase(resource);
      }
    }
  }
  static PP_Time GetTime() { return 1.0e9; }
  static PP_TimeTicks GetTimeTicks() { return 42.0; }
  // Drops the delay: callbacks run in the order they were queued, whatever delay was asked for,
  // and not before RunPendingCallbacks takes them out.
  static void CallOnMainThread(int32_t /*delay*/, PP_CompletionCallback callback,
                               int32_t result) {
    Lock lock(B().mutex_);
    B().callbacks_.push_back({callback, result});
  }
  static PP_Bool IsMainThread() { return ToBool(B().OnMainThread()); }

  // Console.
  static void Log(PP_Instance instance, PP_LogLevel level, PP_Var value) {
    Lock lock(B().mutex_);
    B().console_.push_back({instance, level, B().DescribeLocked(value)});
  }
  static void LogWithSource(PP_Instance instance, PP_LogLevel level, PP_Var source,
                            PP_Var value) {
    Lock lock(B().mutex_);
    B().console_.push_back(
        {instance, level, B().DescribeLocked(source) + ": " + B().DescribeLocked(value)});
  }

  // Var.
  static void AddRefVar(PP_Var var) {
    Lock lock(B().mutex_);
    B().AddRefVarLocked(var);
  }
  static void ReleaseVar(PP_Var var) {
    Lock lock(B().mutex_);
    B().ReleaseVarLocked(var);
  }
  static PP_Var VarFromUtf8(const char* data, uint32_t length) {
    Lock lock(B().mutex_);
    return B().NewStringLocked(data, length);
  }
  static PP_Var VarFromUtf8_1_0(PP_Module module, const char* data, uint32_t length) {
    Lock lock(B().mutex_);
    // VarFromUtf8 takes a leading module argument in the 1.0 table, which the later tables lack.
    // It is recorded for Var10ModuleArguments and has no effect on the new string.
    B().var10_modules_.push_back(module);
    return B().NewStringLocked(data, length);
  }
  // Returns a pointer into the stored string, not a copy. It stays valid after the lock is
  // dropped, because map entries keep their address when others come and go, but it ends with the
  // var's last reference. An empty string gives length 0 with a non-null pointer, unlike a var
  // that is no live string.
  static const char* VarToUtf8(PP_Var var, uint32_t* length) {
    Lock lock(B().mutex_);
    const auto* entry = B().FindVarLocked(var);
    if (!entry || entry->type != PP_VARTYPE_STRING) {
      *length = 0;
      return nullptr;
    }
    *length = static_cast<uint32_t>(entry->text.size());
    return entry->text.data();
  }
  static PP_Resource VarToResource(PP_Var /*var*/) { return 0; }
  static PP_Var VarFromResource(PP_Resource /*resource*/) { return PP_MakeNull(); }

  // VarArray.
  static PP_Var ArrayCreate() {
    Lock lock(B().mutex_);
    return B().NewVarLocked(PP_VARTYPE_ARRAY);
  }
  static PP_Var ArrayGet(PP_Var array, uint32_t index) {
    Lock lock(B().mutex_);
    auto* entry = B().FindVarLocked(array);
    if (!entry || entry->type != PP_VARTYPE_ARRAY || index >= entry->elements.size()) {
      return PP_MakeUndefined();
    }
    PP_Var value = entry->elements[index];
    B().AddRefVarLocked(value);
    return value;
  }
  static PP_Bool ArraySet(PP_Var array, uint32_t index, PP_Var value) {
    Lock lock(B().mutex_);
    auto* entry = B().FindVarLocked(array);
    if (!entry || entry->type != PP_VARTYPE_ARRAY) {
      return PP_FALSE;
    }
    if (index >= entry->elements.size()) {
      // Writing past the end grows the array: setting index 3 in an array of length 1 resizes it
      // to 4 and leaves slots 1 and 2 undefined.
      entry->elements.resize(index + 1, PP_MakeUndefined());
    }
    // Takes the new reference before giving up the old one. If the slot already holds this same
    // var with a single reference, the count goes 1, 2, 1; the other order would reach 0 and
    // destroy the var being stored.
    B().AddRefVarLocked(value);
    PP_Var old = entry->elements[index];
    entry->elements[index] = value;
    B().ReleaseVarLocked(old);
    return PP_TRUE;
  }
  static uint32_t ArrayGetLength(PP_Var array) {
    Lock lock(B().mutex_);
    const auto* entry = B().FindVarLocked(array);
    return entry && entry->type == PP_VARTYPE_ARRAY
               ? static_cast<uint32_t>(entry->elements.size())
               : 0;
  }
  static PP_Bool ArraySetLength(PP_Var array, uint32_t length) {
    Lock lock(B().mutex_);
    auto* entry = B().FindVarLocked(array);
    if (!entry || entry->type != PP_VARTYPE_ARRAY) {
      return PP_FALSE;
    }
    // Copies the cut tail out first, because resize discards PP_Var values without touching their
    // counts. Shrinking from 5 to 2 saves elements 2, 3 and 4, which are released once the array
    // no longer lists them.
    std::vector<PP_Var> dropped;
    if (length < entry->elements.size()) {
      dropped.assign(entry->elements.begin() + length, entry->elements.end());
    }
    entry->elements.resize(length, PP_MakeUndefined());
    for (const PP_Var& var : dropped) {
      B().ReleaseVarLocked(var);
    }
    return PP_TRUE;
  }

  // VarDictionary.
  static PP_Var DictionaryCreate() {
    Lock lock(B().mutex_);
    return B().NewVarLocked(PP_VARTYPE_DICTIONARY);
  }
  // Takes no lock, because its callers already hold the mutex. Keys are compared by their text, so
  // two different string vars with equal content name the same item.
  static bool KeyOf(const PP_Var& key, std::string* text) {
    const auto* entry = B().FindVarLocked(key);
    if (!entry || entry->type != PP_VARTYPE_STRING) {
      return false;
    }
    *text = entry->text;
    return true;
  }
  static PP_Var DictionaryGet(PP_Var dict, PP_Var key) {
    Lock lock(B().mutex_);
    auto* entry = B().FindVarLocked(dict);
    std::string text;
    if (!entry || entry->type != PP_VARTYPE_DICTIONARY || !KeyOf(key, &text)) {
      return PP_MakeUndefined();
    }
    auto found = entry->items.find(text);
    if (found == entry->items.end()) {
      return PP_MakeUndefined();
    }
    B().AddRefVarLocked(found->second);
    return found->second;
  }
  static PP_Bool DictionarySet(PP_Var dict, PP_Var key, PP_Var value) {
    Lock lock(B().mutex_);
    auto* entry = B().FindVarLocked(dict);
    std::string text;
    if (!entry || entry->type != PP_VARTYPE_DICTIONARY || !KeyOf(key, &text)) {
      return PP_FALSE;
    }
    // Counted up before the old value is released, for the same reason as in ArraySet. The key var
    // gains no reference, as the map keeps a copy of its text.
    B().AddRefVarLocked(value);
    auto found = entry->items.find(text);
    if (found != entry->items.end()) {
      PP_Var old = found->second;
      found->second = value;
      B().ReleaseVarLocked(old);
    } else {
      entry->items.emplace(text, value);
    }
    return PP_TRUE;
  }
  static void DictionaryDelete(PP_Var dict, PP_Var key) {
    Lock lock(B().mutex_);
    auto* entry = B().FindVarLocked(dict);
    std::string text;
    if (!entry || entry->type != PP_VARTYPE_DICTIONARY || !KeyOf(key, &text)) {
      return;
    }
    auto found = entry->items.find(text);
    if (found != entry->items.end()) {
      PP_Var old = found->second;
      entry->items.erase(found);
      B().ReleaseVarLocked(old);
    }
  }
  static PP_Bool DictionaryHasKey(PP_Var dict, PP_Var key) {
    Lock lock(B().mutex_);
    auto* entry = B().FindVarLocked(dict);
    std::string text;
    return ToBool(entry && entry->type == PP_VARTYPE_DICTIONARY && KeyOf(key, &text) &&
                  entry->items.count(text) == 1);
  }
  // Builds an array of fresh string vars in the sorted order of the map, so keys set as b then a
  // come back as a, b. The caller owns one reference to the array, and the array owns the strings.
  static PP_Var DictionaryGetKeys(PP_Var dict) {
    Lock lock(B().mutex_);
    auto* entry = B().FindVarLocked(dict);
    if (!entry || entry->type != PP_VARTYPE_DICTIONARY) {
      return PP_MakeNull();
    }
    std::vector<std::string> keys;
    for (const auto& item : entry->items) {
      keys.push_back(item.first);
    }
    PP_Var array = B().NewVarLocked(PP_VARTYPE_ARRAY);
    for (const std::string& key : keys) {
      PP_Var text = B().NewStringLocked(key.data(), static_cast<uint32_t>(key.size()));
      B().FindVarLocked(array)->elements.push_back(text);  // the array takes that reference
    }
    return array;
  }

  // Messaging.
  static void PostMessage(PP_Instance instance, PP_Var message) {
    Lock lock(B().mutex_);
    const auto* entry = B().FindVarLocked(message);
    // Copies the text now and keeps no reference to the message. A live array or dictionary is
    // recorded with empty text, and an uncounted value goes through DescribeLocked, so the integer
    // 7 becomes "7".
    B().messages_.push_back(
        {instance, message.type, entry ? entry->text : B().DescribeLocked(message)});
  }
  static int32_t RegisterMessageHandler(PP_Instance, void*, const PPP_MessageHandler_0_2*,
                                        PP_Resource) {
    return PP_ERROR_NOTSUPPORTED;
  }
  static void UnregisterMessageHandler(PP_Instance) {}

  // View.
  static const FakeBrowser::ResourceEntry* View(PP_Resource resource) {
    // Filters by kind, so a live graphics or plain resource is no view to the functions below. The
    // caller holds the lock and must use the pointer under it, since a release on another thread
    // can erase the entry.
    auto* entry = B().FindResourceLocked(resource);
    return entry && entry->kind == FakeBrowser::kViewResource ? entry : nullptr;
  }
  static PP_Bool IsView(PP_Resource resource) {
    Lock lock(B().mutex_);
    return ToBool(View(resource) != nullptr);
  }
  static PP_Bool GetRect(PP_Resource resource, PP_Rect* rect) {
    Lock lock(B().mutex_);
    const auto* view = View(resource);
    if (!view) {
      return PP_FALSE;
    }
    *rect = view->rect;
    return PP_TRUE;
  }
  static PP_Bool GetClipRect(PP_Resource resource, PP_Rect* clip) {
    Lock lock(B().mutex_);
    const auto* view = View(resource);
    if (!view) {
      return PP_FALSE;
    }
    *clip = view->clip;
    return PP_TRUE;
  }
  static PP_Bool IsFullscreen(PP_Resource resource) {
    Lock lock(B().mutex_);
    return ToBool(View(resource) != nullptr);
  }
  static PP_Bool IsVisible(PP_Resource resource) {
    Lock lock(B().mutex_);
    return ToBool(View(resource) != nullptr);
  }
  static PP_Bool IsPageVisible(PP_Resource /*resource*/) { return PP_FALSE; }
  static float GetDeviceScale(PP_Resource resource) {
    Lock lock(B().mutex_);
    const auto* view = View(resource);
    return view ? view->device_scale : 0.0f;
  }
  static float GetCSSScale(PP_Resource resource) {
    Lock lock(B().mutex_);
    const auto* view = View(resource);
    return view ? view->css_scale : 0.0f;
  }
  static PP_Bool GetScrollOffset(PP_Resource resource, PP_Point* offset) {
    Lock lock(B().mutex_);
    const auto* view = View(resource);
    if (!view) {
      return PP_FALSE;
    }
    *offset = view->scroll;
    return PP_TRUE;
  }

  // Instance.
  static PP_Bool BindGraphics(PP_Instance instance, PP_Resource device) {
    Lock lock(B().mutex_);
    auto* entry = B().FindResourceLocked(device);
    // Device 0 is accepted without a lookup and stored, which unbinds the instance. A nonzero
    // device must be a live graphics resource, and a refused call leaves the earlier binding in
    // place.
    if (device != 0 && (!entry || entry->kind != FakeBrowser::kGraphicsResource)) {
      return PP_FALSE;
    }
    B().bound_graphics_[instance] = device;
    return PP_TRUE;
  }
  static PP_Bool IsFullFrame(PP_Instance /*instance*/) { return PP_TRUE; }

  // Graphics3D.
  static int32_t GetAttribMaxValue(PP_Resource, int32_t, int32_t*) { return PP_ERROR_FAILED; }
  static PP_Resource Create(PP_Instance /*instance*/, PP_Resource /*share*/, const int32_t*) {
    Lock lock(B().mutex_);
    return B().NewResourceLocked(FakeBrowser::kGraphicsResource);
  }
  static PP_Bool IsGraphics3D(PP_Resource resource) {
    Lock lock(B().mutex_);
    auto* entry = B().FindResourceLocked(resource);
    return ToBool(entry && entry->kind == FakeBrowser::kGraphicsResource);
  }
  static int32_t GetAttribs(PP_Resource, int32_t*) { return PP_ERROR_FAILED; }
  static int32_t SetAttribs(PP_Resource, const int32_t*) { return PP_ERROR_FAILED; }
  static int32_t GetError(PP_Resource) { return PP_OK; }
  static int32_t ResizeBuffers(PP_Resource, int32_t width, int32_t height) {
    return width < 0 || height < 0 ? PP_ERROR_BADARGUMENT : PP_OK;
  }
  // Reports pending even for a bad resource. The outcome is chosen now and reaches the module as
  // the callback's result when the queue is run, so releasing the context in between doesn't
  // change it.
  static int32_t SwapBuffers(PP_Resource resource, PP_CompletionCallback callback) {
    Lock lock(B().mutex_);
    auto* entry = B().FindResourceLocked(resource);
    B().callbacks_.push_back(
        {callback, entry && entry->kind == FakeBrowser::kGraphicsResource
                       ? static_cast<int32_t>(PP_OK)
                       : static_cast<int32_t>(PP_ERROR_BADRESOURCE)});
    return PP_OK_COMPLETIONPENDING;
  }

  // Gives null for a name it doesn't list. The tables are static, so repeated calls return the
  // same address, even across browsers. The initialisers go by position and must follow the field
  // order of the C structs: IsView, IsFullscreen, IsVisible and IsPageVisible share one signature,
  // so swapping them would still compile.
  static const void* Table(const std::string& name) {
    static const PPB_Core_1_0 core = {&AddRefResource, &ReleaseResource,  &GetTime,
                                      &GetTimeTicks,   &CallOnMainThread, &IsMainThread};
    static const PPB_Console_1_0 console = {&Log, &LogWithSource};
    static const PPB_Var_1_0 var10 = {&AddRefVar, &ReleaseVar, &VarFromUtf8_1_0, &VarToUtf8};
    static const PPB_Var_1_1 var11 = {&AddRefVar, &ReleaseVar, &VarFromUtf8, &VarToUtf8};
    static const PPB_Var_1_2 var12 = {&AddRefVar, &ReleaseVar,    &VarFromUtf8,
                                      &VarToUtf8, &VarToResource, &VarFromResource};
    static const PPB_VarArray_1_0 arrays = {&ArrayCreate, &ArrayGet, &ArraySet,
                                            &ArrayGetLength, &ArraySetLength};
    static const PPB_VarDictionary_1_0 dictionaries = {
        &DictionaryCreate, &DictionaryGet,    &DictionarySet,
        &DictionaryDelete, &DictionaryHasKey, &DictionaryGetKeys};
    static const PPB_Messaging_1_0 messaging10 = {&PostMessage};
    static const PPB_Messaging_1_2 messaging12 = {&PostMessage, &RegisterMessageHandler,
                                                  &UnregisterMessageHandler};
    static const PPB_View_1_0 view10 = {&IsView,    &GetRect,       &IsFullscreen,
                                        &IsVisible, &IsPageVisible, &GetClipRect};
    static const PPB_View_1_1 view11 = {&IsView,        &GetRect,     &IsFullscreen,
                                        &IsVisible,     &IsPageVisible, &GetClipRect,
                                        &GetDeviceScale, &GetCSSScale};
    static const PPB_View_1_2 view12 = {&IsView,         &GetRect,     &IsFullscreen,
                                        &IsVisible,      &IsPageVisible, &GetClipRect,
                                        &GetDeviceScale, &GetCSSScale, &GetScrollOffset};
    static const PPB_Instance_1_0 instance = {&BindGraphics, &IsFullFrame};
    static const PPB_Graphics3D_1_0 graphics = {&GetAttribMaxValue, &Create,    &IsGraphics3D,
                                                &GetAttribs,        &SetAttribs, &GetError,
                                                &ResizeBuffers,     &SwapBuffers};
    static const std::map<std::string, const void*> tables = {
        {PPB_CORE_INTERFACE_1_0, &core},
        {PPB_CONSOLE_INTERFACE_1_0, &console},
        {PPB_VAR_INTERFACE_1_0, &var10},
        {PPB_VAR_INTERFACE_1_1, &var11},
        {PPB_VAR_INTERFACE_1_2, &var12},
        {PPB_VAR_ARRAY_INTERFACE_1_0, &arrays},
        {PPB_VAR_DICTIONARY_INTERFACE_1_0, &dictionaries},
        {PPB_MESSAGING_INTERFACE_1_0, &messaging10},
        {PPB_MESSAGING_INTERFACE_1_2, &messaging12},
        {PPB_VIEW_INTERFACE_1_0, &view10},
        {PPB_VIEW_INTERFACE_1_1, &view11},
        {PPB_VIEW_INTERFACE_1_2, &view12},
        {PPB_INSTANCE_INTERFACE_1_0, &instance},
        {PPB_GRAPHICS_3D_INTERFACE_1_0, &graphics},
    };
    auto found = tables.find(name);
    return found == tables.end() ? nullptr : found->second;
  }
};

// A second browser made while the first lives would take over g_current, and destroying either one
// would then clear it for both.
FakeBrowser::FakeBrowser() : main_thread_(std::this_thread::get_id()) { g_current = this; }

FakeBrowser::~FakeBrowser() { g_current = nullptr; }

FakeBrowser& FakeBrowser::Current() { return *g_current; }

// The order of the steps matters. A request is counted before it can be refused, so TimesAsked
// includes withheld and unknown names. Withholding beats a table given to SetInterface, which in
// turn beats the built-in one of the same name. With no browser alive, or a null name, nothing is
// counted.
const void* FakeBrowser::GetInterface(const char* interface_name) {
  if (!g_current || !interface_name) {
    return nullptr;
  }
  FakeBrowser& browser = Current();
  const std::string name(interface_name);
  std::lock_guard<std::mutex> lock(browser.mutex_);
  ++browser.asked_[name];
  if (browser.withheld_.count(name)) {
    return nullptr;
  }
  auto extra = browser.extra_tables_.find(name);
  if (extra != browser.extra_tables_.end()) {
    return extra->second;
  }
  return BrowserTables::Table(name);
}

void FakeBrowser::Withhold(const std::string& interface_name) {
  std::lock_guard<std::mutex> lock(mutex_);
  withheld_.insert(interface_name);
}

void FakeBrowser::Offer(const std::string& interface_name) {
  std::lock_guard<std::mutex> lock(mutex_);
  withheld_.erase(interface_name);
}

// Keeps the bare pointer, so the table must outlive its use. Passing null makes the name answer
// null, since this entry is found before the built-in tables are tried.
void FakeBrowser::SetInterface(const std::string& interface_name, const void* table) {
  std::lock_guard<std::mutex> lock(mutex_);
  extra_tables_[interface_name] = table;
}

int FakeBrowser::TimesAsked(const std::string& interface_name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = asked_.find(interface_name);
  return found == asked_.end() ? 0 : found->second;
}

bool FakeBrowser::OnMainThread() const { return std::this_thread::get_id() == main_thread_; }

std::size_t FakeBrowser::RunPendingCallbacks() {
  std::size_t ran = 0;
  for (;;) {
    PendingCallback next;
    {
      // The lock covers taking one callback out and ends before it runs, because the callback may
      // call table functions that lock the same mutex. A callback queued meanwhile is picked up by
      // a later pass, so one that keeps requeuing itself keeps this loop from ending.
      std::lock_guard<std::mutex> lock(mutex_);
      if (callbacks_.empty()) {
        return ran;
      }
      next = callbacks_.front();
      callbacks_.pop_front();
    }
    PP_RunCompletionCallback(&next.callback, next.result);
    ++ran;
  }
}

std::size_t FakeBrowser::PendingCallbackCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return callbacks_.size();
}

PP_Var FakeBrowser::NewString(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  return NewStringLocked(text.data(), static_cast<uint32_t>(text.size()));
}

std::string FakeBrowser::StringOf(const PP_Var& var) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const VarEntry* entry = FindVarLocked(var);
  return entry ? entry->text : std::string();
}

int FakeBrowser::VarRefCount(const PP_Var& var) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const VarEntry* entry = FindVarLocked(var);
  return entry ? entry->refs : 0;
}

std::size_t FakeBrowser::LiveVarCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return vars_.size();
}

int FakeBrowser::BadVarOperations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bad_var_operations_;
}

std::vector<PP_Module> FakeBrowser::Var10ModuleArguments() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return var10_modules_;
}

PP_Resource FakeBrowser::NewResource() {
  std::lock_guard<std::mutex> lock(mutex_);
  return NewResourceLocked(kPlainResource);
}

PP_Resource FakeBrowser::NewView(const PP_Rect& rect, const PP_Rect& clip, float device_scale,
                                 float css_scale, const PP_Point& scroll) {
  std::lock_guard<std::mutex> lock(mutex_);
  PP_Resource view = NewResourceLocked(kViewResource);
  ResourceEntry* entry = FindResourceLocked(view);
  entry->rect = rect;
  entry->clip = clip;
  entry->device_scale = device_scale;
  entry->css_scale = css_scale;
  entry->scroll = scroll;
  return view;
}

int FakeBrowser::ResourceRefCount(PP_Resource resource) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = resources_.find(resource);
  return found == resources_.end() ? 0 : found->second.refs;
}

std::size_t FakeBrowser::LiveResourceCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resources_.size();
}

std::vector<ConsoleEntry> FakeBrowser::Console() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return console_;
}

void FakeBrowser::ClearConsole() {
  std::lock_guard<std::mutex> lock(mutex_);
  console_.clear();
}

std::vector<PostedMessage> FakeBrowser::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

PP_Resource FakeBrowser::BoundGraphics(PP_Instance instance) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = bound_graphics_.find(instance);
  return found == bound_graphics_.end() ? 0 : found->second;
}

// Ids count up from 1 and aren't reused, so a stale var from a destroyed object finds nothing
// instead of a newer object.
PP_Var FakeBrowser::NewVarLocked(PP_VarType type) {
  PP_Var var = PP_MakeUndefined();
  var.type = type;
  var.value.as_id = next_var_id_++;
  vars_[var.value.as_id] = VarEntry{type, 1, std::string(), {}, {}};
  return var;
}

FakeBrowser::VarEntry* FakeBrowser::FindVarLocked(const PP_Var& var) {
  if (!PP_VarIsRefCounted(var)) {
    return nullptr;
  }
  auto found = vars_.find(var.value.as_id);
  // The type has to match as well as the id: a var whose id belongs to a live array but whose type
  // says string is treated as unknown.
  return found == vars_.end() || found->second.type != var.type ? nullptr : &found->second;
}

const FakeBrowser::VarEntry* FakeBrowser::FindVarLocked(const PP_Var& var) const {
  return const_cast<FakeBrowser*>(this)->FindVarLocked(var);
}

void FakeBrowser::AddRefVarLocked(const PP_Var& var) {
  if (!PP_VarIsRefCounted(var)) {
    return;
  }
  if (VarEntry* entry = FindVarLocked(var)) {
    ++entry->refs;
  } else {
    // Uncounted types such as integers and undefined have already returned, so this counts
    // references taken on objects that are gone or were never made here.
    ++bad_var_operations_;
  }
}

void FakeBrowser::ReleaseVarLocked(const PP_Var& var) {
  if (!PP_VarIsRefCounted(var)) {
    return;
  }
  VarEntry* entry = FindVarLocked(var);
  if (!entry) {
    ++bad_var_operations_;
    return;
  }
  if (--entry->refs > 0) {
    return;
  }
  // Collects the held vars in a separate list, erases the entry and then releases them, because
  // the recursion may erase further entries of vars_. Releasing the last reference to an array
  // that holds the last reference to a string removes both. Two containers that hold each other
  // keep their counts above 0 and stay in LiveVarCount.
  std::vector<PP_Var> contained = std::move(entry->elements);
  for (const auto& item : entry->items) {
    contained.push_back(item.second);
  }
  vars_.erase(var.value.as_id);
  for (const PP_Var& inner : contained) {
    ReleaseVarLocked(inner);
  }
}

PP_Var FakeBrowser::NewStringLocked(const char* data, uint32_t length) {
  PP_Var var = NewVarLocked(PP_VARTYPE_STRING);
  // With length 0 the data pointer isn't read, so it may be null; the var is still a string, with
  // empty text.
  if (length > 0) {
    vars_[var.value.as_id].text.assign(data, length);
  }
  return var;
}

PP_Resource FakeBrowser::NewResourceLocked(ResourceKind kind) {
  // Ids rise from 100, so the first resource is 100 and the next 101, and 0 stays free to mean no
  // resource.
  PP_Resource resource = next_resource_++;
  resources_[resource] = ResourceEntry{kind, 1, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, 0.0f,
                                       0.0f, {0, 0}};
  return resource;
}

FakeBrowser::ResourceEntry* FakeBrowser::FindResourceLocked(PP_Resource resource) {
  auto found = resources_.find(resource);
  return found == resources_.end() ? nullptr : &found->second;
}

// Turns a var into log text: the integer 7 gives "7", and undefined gives its type number, 0, in
// angle brackets. A string var whose object is gone reaches the default case and shows its type
// number too.
std::string FakeBrowser::DescribeLocked(const PP_Var& var) const {
  const VarEntry* entry = FindVarLocked(var);
  if (entry && entry->type == PP_VARTYPE_STRING) {
    return entry->text;
  }
  switch (var.type) {
    case PP_VARTYPE_INT32:
      return std::to_string(var.value.as_int);
    case PP_VARTYPE_BOOL:
      return var.value.as_bool ? "true" : "false";
    default:
      return "<type " + std::to_string(static_cast<int>(var.type)) + ">";
  }
}

}  // namespace wf_test
