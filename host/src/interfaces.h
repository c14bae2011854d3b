// The C tables the host serves, one per interface name and version.
#ifndef WFHOST_SRC_INTERFACES_H_
#define WFHOST_SRC_INTERFACES_H_

#include <string>
#include <vector>

namespace wfhost {

struct ServedInterface {
  const char* name;
  const void* table;  // null: the table of the host's graphics backend (PPB_OpenGLES2)
};

// Every served table, in the order of ServedInterfaceNames().
const std::vector<ServedInterface>& ServedInterfaces();

// The PPB_GetInterface handed to modules.
const void* BrowserGetInterface(const char* name);

// Defined in one file per interface.
const void* CoreInterface();
const void* ConsoleInterface();
const void* VarInterface10();
const void* VarInterface11();
const void* VarInterface12();
const void* VarArrayInterface();
const void* VarDictionaryInterface();
const void* MessagingInterface10();
const void* MessagingInterface12();
const void* ViewInterface10();
const void* ViewInterface11();
const void* ViewInterface12();
const void* InstanceInterface();
const void* Graphics3DInterface();

}  // namespace wfhost

#endif  // WFHOST_SRC_INTERFACES_H_
