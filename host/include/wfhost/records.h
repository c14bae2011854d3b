// What the host records about the module, for tests to read: console entries, posted messages,
// GL calls and GL state. Plain data; the Host hands out copies.
#ifndef WFHOST_RECORDS_H_
#define WFHOST_RECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ppapi/c/pp_types.h"
#include "ppapi/c/ppb_console.h"
#include "wfhost/value.h"

namespace wfhost {

// One PPB_Console Log / LogWithSource call, or a line the host itself writes for an instance
// (for example "SwapBuffers while a swap is pending").
struct ConsoleEntry {
  PP_Instance instance = 0;
  PP_LogLevel level = PP_LOGLEVEL_LOG;
  std::string source;  // LogWithSource's source; empty for Log
  std::string text;    // a string var's bytes as given; any other var as Value::ToString()
};

// "[log]", "[warning]", "[error]", "[tip]".
const char* LevelTag(PP_LogLevel level);

// One PPB_Messaging PostMessage call that was sent (a cyclic graph is not).
struct PostedMessage {
  PP_Instance instance = 0;
  Value value;
};

// One module call through PPB_OpenGLES2 that the host served (recording must be on).
struct GlCall {
  std::string name;  // the GL name without "gl": "TexImage2D", "Clear"
  PP_Resource context = 0;
  std::vector<double> args;  // the GL arguments after the context, in order; integers, enums,
                             // floats and pointers (as addresses) are all exact in a double
  std::string text;          // ShaderSource's joined text; the name given to
                             // GetUniformLocation, GetAttribLocation, BindAttribLocation

  int64_t IntArg(size_t i) const { return i < args.size() ? static_cast<int64_t>(args[i]) : 0; }
};

// Level 0 of a texture as the module last specified it with TexImage2D.
struct TextureImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t internal_format = 0;
  uint32_t format = 0;
  uint32_t type = 0;
};

}  // namespace wfhost

#endif  // WFHOST_RECORDS_H_
