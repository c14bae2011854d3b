// FakeBrowser: a small in-process browser for the wrapper and plugin tests. It serves C tables
// for Core, Console, Var 1.0/1.1/1.2, VarArray, VarDictionary, Messaging 1.0/1.2,
// View 1.0/1.1/1.2, Instance and Graphics3D over one shared, locked state, and records what
// the module did with them. Any interface can be withheld, and any table (a GLES2 table, for
// example) can be offered under a name.
//
// One FakeBrowser exists at a time: the interface getter handed to PPP_InitializeModule is a
// plain function, as the ABI wants, and reaches the current one. The thread that constructs
// it is the main thread; callbacks given to CallOnMainThread wait until the test runs them
// with RunPendingCallbacks on that thread. All other calls may come from any thread.
#ifndef WF_TESTS_PPAPI_FAKE_BROWSER_H_
#define WF_TESTS_PPAPI_FAKE_BROWSER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ppapi/c/pp_completion_callback.h"
#include "ppapi/c/pp_var.h"
#include "ppapi/c/ppb_console.h"

namespace wf_test {

struct ConsoleEntry {
  PP_Instance instance;
  PP_LogLevel level;
  std::string text;
};

struct PostedMessage {
  PP_Instance instance;
  PP_VarType type;
  std::string text;  // the content of a string message
};

class FakeBrowser {
 public:
  FakeBrowser();
  ~FakeBrowser();
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;

  // The getter for PPP_InitializeModule.
  static const void* GetInterface(const char* interface_name);

  // Interfaces.
  void Withhold(const std::string& interface_name);
  void Offer(const std::string& interface_name);
  // Offers (or replaces) a table under a name.
  void SetInterface(const std::string& interface_name, const void* table);
  int TimesAsked(const std::string& interface_name) const;

  // The main thread and its posted callbacks.
  bool OnMainThread() const;
  // Runs queued callbacks, including ones queued meanwhile, until none is left; answers how
  // many ran.
  std::size_t RunPendingCallbacks();
  std::size_t PendingCallbackCount() const;

  // Vars. New vars carry one reference for the caller.
  PP_Var NewString(const std::string& text);
  std::string StringOf(const PP_Var& var) const;
  int VarRefCount(const PP_Var& var) const;  // 0 once gone, or for an uncounted type
  std::size_t LiveVarCount() const;
  int BadVarOperations() const;  // AddRef or Release of an unknown var
  std::vector<PP_Module> Var10ModuleArguments() const;  // as VarFromUtf8 1.0 received them

  // Resources. New resources carry one reference for the caller.
  PP_Resource NewResource();
  PP_Resource NewView(const PP_Rect& rect, const PP_Rect& clip, float device_scale,
                      float css_scale, const PP_Point& scroll);
  int ResourceRefCount(PP_Resource resource) const;
  std::size_t LiveResourceCount() const;

  // What the module wrote, posted and bound.
  std::vector<ConsoleEntry> Console() const;
  void ClearConsole();
  std::vector<PostedMessage> Messages() const;
  PP_Resource BoundGraphics(PP_Instance instance) const;

 private:
  struct VarEntry {
    PP_VarType type;
    int refs;
    std::string text;                     // strings
    std::vector<PP_Var> elements;         // arrays; each holds a reference
    std::map<std::string, PP_Var> items;  // dictionaries; each value holds a reference
  };
  enum ResourceKind { kPlainResource, kViewResource, kGraphicsResource };
  struct ResourceEntry {
    ResourceKind kind;
    int refs;
    PP_Rect rect;
    PP_Rect clip;
    float device_scale;
    float css_scale;
    PP_Point scroll;
  };
  struct PendingCallback {
    PP_CompletionCallback callback;
    int32_t result;
  };
  friend struct BrowserTables;

  static FakeBrowser& Current();

  // Callers hold mutex_.
  PP_Var NewVarLocked(PP_VarType type);
  VarEntry* FindVarLocked(const PP_Var& var);
  const VarEntry* FindVarLocked(const PP_Var& var) const;
  void AddRefVarLocked(const PP_Var& var);
  void ReleaseVarLocked(const PP_Var& var);
  PP_Var NewStringLocked(const char* data, uint32_t length);
  PP_Resource NewResourceLocked(ResourceKind kind);
  ResourceEntry* FindResourceLocked(PP_Resource resource);
  std::string DescribeLocked(const PP_Var& var) const;

  mutable std::mutex mutex_;
  const std::thread::id main_thread_;
  std::map<std::string, const void*> extra_tables_;
  std::set<std::string> withheld_;
  std::map<std::string, int> asked_;
  std::map<int64_t, VarEntry> vars_;
  int64_t next_var_id_ = 1;
  int bad_var_operations_ = 0;
  std::vector<PP_Module> var10_modules_;
  std::map<PP_Resource, ResourceEntry> resources_;
  PP_Resource next_resource_ = 100;
  std::vector<ConsoleEntry> console_;
  std::vector<PostedMessage> messages_;
  std::map<PP_Instance, PP_Resource> bound_graphics_;
  std::deque<PendingCallback> callbacks_;
};

}  // namespace wf_test

#endif  // WF_TESTS_PPAPI_FAKE_BROWSER_H_
