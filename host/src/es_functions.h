// Mesa's OpenGL ES entry points as one object, in the shape the forwarding GLES2 table and the
// default framebuffer call (gl_forwarding_table.h, default_framebuffer.h): one pointer per
// member of the table, named as the member, and the fences presenting needs beyond them.
#ifndef WFHOST_SRC_ES_FUNCTIONS_H_
#define WFHOST_SRC_ES_FUNCTIONS_H_

#include "egl_headers.h"  // first: the PPAPI table then takes the Khronos GL types

#include "gl_entry.h"

namespace wfhost {

struct EsFunctions {
#define WF_ES_POINTER(name) decltype(&gl##name) name = &gl##name;
  WF_GL_ALL_MEMBERS(WF_ES_POINTER)
  WF_ES_POINTER(FenceSync)
  WF_ES_POINTER(ClientWaitSync)
  WF_ES_POINTER(DeleteSync)
#undef WF_ES_POINTER
};

inline const EsFunctions& EsEntryPoints() {
  static const EsFunctions kFunctions;
  return kFunctions;
}

}  // namespace wfhost

#endif  // WFHOST_SRC_ES_FUNCTIONS_H_
