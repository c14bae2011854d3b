// pp::Instance: the plugin object of one embedded element. The host's calls arrive on the main
// thread through the module's dispatch; the console calls may be made from any thread.
#ifndef WF_PPAPI_CPP_INSTANCE_H_
#define WF_PPAPI_CPP_INSTANCE_H_

#include <cstdint>
#include <map>
#include <string>

#include "ppapi/c/pp_types.h"
#include "ppapi/c/ppb_console.h"
#include "ppapi/cpp/instance_handle.h"

// <windows.h> renames PostMessage; our operation keeps its own name.
#ifdef PostMessage
#undef PostMessage
#endif

namespace pp {

class Graphics3D;
class Rect;
class Resource;
class Var;
class View;

class Instance {
 public:
  explicit Instance(PP_Instance instance);
  virtual ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  PP_Instance pp_instance() const { return pp_instance_; }

  // Host calls. The defaults: Init answers true, the others do nothing and answer false.
  virtual bool Init(uint32_t argc, const char* argn[], const char* argv[]);
  // The default calls DidChangeView(view.GetRect(), view.GetClipRect()).
  virtual void DidChangeView(const View& view);
  virtual void DidChangeView(const Rect& position, const Rect& clip);
  virtual void DidChangeFocus(bool has_focus);
  // The host adds no reference for the module; the wrapper holds one during the call.
  virtual bool HandleDocumentLoad(const Resource& url_loader);
  virtual bool HandleInputEvent(const Resource& event);
  virtual void HandleMessage(const Var& message);

  // "PPB_Instance;1.0"; false without it.
  bool BindGraphics(const Graphics3D& graphics);
  bool IsFullFrame();

  // "PPB_Console;1.0"; nothing without it.
  void LogToConsole(PP_LogLevel level, const Var& value);
  void LogToConsoleWithSource(PP_LogLevel level, const Var& source, const Var& value);

  // "PPB_Messaging;1.2", else 1.0, else nothing. The host copies the value.
  void PostMessage(const Var& message);

  // One object per interface name (a second one is a debug assertion).
  void AddPerInstanceObject(const std::string& interface_name, void* object);
  void RemovePerInstanceObject(const std::string& interface_name, void* object);
  // Does nothing once the instance left the module's table (during its own destruction).
  static void RemovePerInstanceObject(const InstanceHandle& instance,
                                      const std::string& interface_name, void* object);
  // The object stored under the name for that instance, or null.
  static void* GetPerInstanceObject(PP_Instance instance, const std::string& interface_name);

 private:
  PP_Instance pp_instance_;
  std::map<std::string, void*> interface_name_to_objects_;  // not owned
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_INSTANCE_H_
