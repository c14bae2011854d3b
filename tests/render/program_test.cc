// What the program and each draw hand to GL: the shader texts with their lengths, the
// colour matrix, the texture units, the vertex layout and the index list.
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/color_matrix.h"
#include "render/shader_sources.h"
#include "ppapi/gles2/gles2.h"
#include "render_fixture.h"

namespace wf_test {
namespace {

template <typename T>
const T* Pointer(double address) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(address));
}

class ProgramTest : public RenderTest {};

TEST_F(ProgramTest, ShaderTextsAreGivenWithTheirNulCounted) {
  ASSERT_EQ(std::strlen(corvale::kVertexShaderSource), 260u);
  ASSERT_EQ(std::strlen(corvale::kFragmentShaderSource), 841u);
  host_->SetGlRecording(true);
  renderer_->SetPositionSize(640, 960, 1.0f);
  const std::vector<wfhost::GlCall> sources = Calls("ShaderSource");
  ASSERT_EQ(sources.size(), 2u);
  const char* expected[] = {corvale::kVertexShaderSource, corvale::kFragmentShaderSource};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sources[i].IntArg(1), 1) << "one string";
    // The host joins the text by the given length: the text and its NUL.
    EXPECT_EQ(sources[i].text.size(), std::strlen(expected[i]) + 1);
    EXPECT_EQ(sources[i].text, std::string(expected[i], std::strlen(expected[i]) + 1));
  }
  EXPECT_TRUE(Lines(PP_LOGLEVEL_ERROR).empty()) << "the program builds";
}

TEST_F(ProgramTest, EachDrawPassesMatrixUnitsLayoutAndIndices) {
  host_->SetGlRecording(true);
  renderer_->SetPositionSize(640, 960, 1.0f);
  TestFrame::Ptr frame = Frame(320, 240);
  ASSERT_EQ(Deliver(REMOTE_STREAM, *frame), 0);
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  Settle();
  // One more frame with no swap in flight: one draw of both streams.
  ASSERT_EQ(Deliver(LOCAL_STREAM, *frame), 0);
  host_->ClearGlCalls();
  Settle();

  const std::vector<wfhost::GlCall> matrices = Calls("UniformMatrix3fv");
  ASSERT_EQ(matrices.size(), 2u);
  const float listed[9] = {1.1643828f, 1.1643828f, 1.1643828f,   0.0f, -0.39176172f,
                           2.0172343f, 1.5960274f, -0.81296873f, 0.0f};
  for (const wfhost::GlCall& call : matrices) {
    EXPECT_EQ(call.IntArg(1), 1);
    EXPECT_EQ(call.IntArg(2), GL_FALSE);
    const float* values = Pointer<float>(call.args[3]);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(values[i], listed[i]) << i;
  }
  // Local on units 0..2, then remote on 3..5, looked up by name at every draw.
  std::vector<int64_t> units;
  for (const wfhost::GlCall& call : Calls("Uniform1i")) units.push_back(call.IntArg(1));
  EXPECT_EQ(units, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Calls("GetUniformLocation").size(), 8u);
  EXPECT_EQ(Calls("GetAttribLocation").size(), 4u);
  for (const wfhost::GlCall& call : Calls("VertexAttribPointer")) {
    EXPECT_EQ(call.args[1], 2);
    EXPECT_EQ(call.IntArg(2), GL_FLOAT);
    EXPECT_EQ(call.IntArg(3), GL_FALSE);
    EXPECT_EQ(call.IntArg(4), 0);
  }
  const std::vector<wfhost::GlCall> draws = Calls("DrawElements");
  ASSERT_EQ(draws.size(), 2u);
  for (const wfhost::GlCall& call : draws) {
    EXPECT_EQ(call.IntArg(0), GL_TRIANGLE_STRIP);
    EXPECT_EQ(call.IntArg(1), 4);
    EXPECT_EQ(call.IntArg(2), GL_UNSIGNED_BYTE);
    const uint8_t* indices = Pointer<uint8_t>(call.args[3]);
    EXPECT_EQ(std::vector<uint8_t>(indices, indices + 4), (std::vector<uint8_t>{1, 0, 3, 2}));
  }
  EXPECT_TRUE(Calls("BindBuffer").empty()) << "no buffer objects";
}

}  // namespace
}  // namespace wf_test
