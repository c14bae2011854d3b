// Our GLES2 constants against the values of the system's Khronos header.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ppapi/gles2/gles2.h"

namespace wf_test {

std::vector<std::pair<std::string, unsigned>> KhronosGlConstants();  // the Khronos side

namespace {

TEST(Gles2ConstantsTest, MatchTheKhronosValues) {
  const std::vector<std::pair<std::string, unsigned>> ours = {
#define WF_GL_CONSTANT(name) {#name, static_cast<unsigned>(name)},
#include "gles2_constant_names.inc"
#undef WF_GL_CONSTANT
  };
  const auto khronos = KhronosGlConstants();
  ASSERT_EQ(ours.size(), khronos.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].second, khronos[i].second) << ours[i].first;
  }
}

}  // namespace
}  // namespace wf_test
