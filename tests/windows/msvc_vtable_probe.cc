// Built by clang in the Microsoft C++ ABI only, to assembly: one function per listed operation,
// calling it, so the call's vtable offset can be read from the code (msvc_offsets.cmake).
#include "boundary_operations.h"

#define WF_PROBE(name, Interface, operation, arguments) \
  extern "C" void wf_probe_##name##_##operation(Interface* p) { p->operation arguments; }
WF_BOUNDARY_OPERATIONS(WF_PROBE)
