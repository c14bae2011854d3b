// The Khronos values of the constants our GLES2 header defines. This file includes the
// system GL header and nothing of ours, so the two never meet in one translation unit.
#include <GLES2/gl2.h>

#include <string>
#include <utility>
#include <vector>

namespace wf_test {

std::vector<std::pair<std::string, unsigned>> KhronosGlConstants() {
  return {
#define WF_GL_CONSTANT(name) {#name, static_cast<unsigned>(name)},
#include "gles2_constant_names.inc"
#undef WF_GL_CONSTANT
  };
}

}  // namespace wf_test
