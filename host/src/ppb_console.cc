// "PPB_Console;1.0". Accepted from any thread.
#include "host_impl.h"
#include "interfaces.h"
#include "ppapi/c/ppb_console.h"

namespace wfhost {
namespace {

void Log(PP_Instance instance, PP_LogLevel level, PP_Var value) {
  // A null source pointer means the module named no source. LogWithSource passes the address of
  // its own by-value parameter, so that pointer is good only until the call returns.
  if (HostImpl* host = CurrentHostImpl()) host->Log(instance, level, nullptr, value);
}

void LogWithSource(PP_Instance instance, PP_LogLevel level, PP_Var source, PP_Var value) {
  if (HostImpl* host = CurrentHostImpl()) host->Log(instance, level, &source, value);
}

const PPB_Console_1_0 kConsole = {&Log, &LogWithSource};

}  // namespace

const void* ConsoleInterface() { return &kConsole; }

}  // namespace wfhost
