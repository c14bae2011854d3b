/*
 * Answers a module's interface requests by handing them to the live host, which searches the list
 * kept here. Names are compared whole, version included, so each version needs its own entry.
 */
#include "interfaces.h"

#include "host_impl.h"

namespace wfhost {

const std::vector<ServedInterface>& ServedInterfaces() {
  // Built on the first call; C++ guarantees that this happens once even when several threads ask
  // together.
  static const std::vector<ServedInterface> kServed = {
      {"PPB_Core;1.0", CoreInterface()},
      {"PPB_Console;1.0", ConsoleInterface()},
      {"PPB_Var;1.0", VarInterface10()},
      {"PPB_Var;1.1", VarInterface11()},
      {"PPB_Var;1.2", VarInterface12()},
      {"PPB_VarArray;1.0", VarArrayInterface()},
      {"PPB_VarDictionary;1.0", VarDictionaryInterface()},
      {"PPB_Messaging;1.0", MessagingInterface10()},
      {"PPB_Messaging;1.2", MessagingInterface12()},
      {"PPB_View;1.0", ViewInterface10()},
      {"PPB_View;1.1", ViewInterface11()},
      {"PPB_View;1.2", ViewInterface12()},
      {"PPB_Instance;1.0", InstanceInterface()},
      {"PPB_Graphics3D;1.0", Graphics3DInterface()},
      {"PPB_OpenGLES2;1.0", nullptr},  // the backend's (Graphics::OpenGLES2Table)
  };
  return kServed;
}

// A plain C function pointer carries no context, so the host is looked up on each call; without
// one the answer is null.
const void* BrowserGetInterface(const char* name) {
  HostImpl* host = CurrentHostImpl();
  return host ? host->GetInterface(name) : nullptr;
}

}  // namespace wfhost
