// The GLES2 glue: table set-up, the per-thread current context and the forwarding of GL calls
// to the browser's table.
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ppapi/c/ppb_opengles2.h"
#include "ppapi/gles2/gl2ext_ppapi.h"
#include "ppapi/gles2/gles2.h"
#include "wrapper_test.h"

namespace wf_test {
namespace {

// What the recording table's slots received.
struct GlCalls {
  // Both recording tables write here. Their slots are captureless lambdas, which become plain
  // function pointers and can't carry a log of their own, so the fixture empties this one before
  // each test.
  std::vector<std::string> calls;
  static GlCalls& Get() {
    static GlCalls instance;
    return instance;
  }
};

void Record(const std::string& call) { GlCalls::Get().calls.push_back(call); }
// std::to_string prints six decimals, so 0.25 is logged as 0.250000.
std::string N(double value) { return std::to_string(value); }

const GLubyte kVersion[] = "OpenGL ES 2.0 (recording table)";

PPB_OpenGLES2 MakeRecordingTable() {
  PPB_OpenGLES2 table;
  // Leaves the slots that get no recorder below null instead of indeterminate. A test that calls
  // another GL function needs a slot for it here first.
  std::memset(&table, 0, sizeof(table));
  table.Clear = [](PP_Resource context, GLbitfield mask) {
    Record("Clear " + std::to_string(context) + " " + std::to_string(mask));
  };
  // Folds the context into the result, so a test can see which context arrived without a log line:
  // context 9 gives 0x0509.
  table.GetError = [](PP_Resource context) -> GLenum { return 0x0500u + context; };
  table.CreateShader = [](PP_Resource, GLenum type) -> GLuint { return type + 1; };
  table.IsTexture = [](PP_Resource, GLuint texture) -> GLboolean { return texture == 3; };
  table.GetString = [](PP_Resource, GLenum) -> const GLubyte* { return kVersion; };
  table.Uniform4f = [](PP_Resource context, GLint location, GLfloat x, GLfloat y, GLfloat z,
                       GLfloat w) {
    Record("Uniform4f " + std::to_string(context) + " " + std::to_string(location) + " " + N(x) +
           " " + N(y) + " " + N(z) + " " + N(w));
  };
  table.TexImage2D = [](PP_Resource context, GLenum target, GLint level, GLint internalformat,
                        GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type,
                        const void* pixels) {
    // Reads pixels as a C string, so callers must pass terminated text, not raw image data or
    // null.
    Record("TexImage2D " + std::to_string(context) + " " + std::to_string(target) + " " +
           std::to_string(level) + " " + std::to_string(internalformat) + " " +
           std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(border) +
           " " + std::to_string(format) + " " + std::to_string(type) + " " +
           static_cast<const char*>(pixels));
  };
  table.Viewport = [](PP_Resource context, GLint x, GLint y, GLsizei width, GLsizei height) {
    Record("Viewport " + std::to_string(context) + " " + std::to_string(x) + " " +
           std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
  };
  return table;
}

// The two tables are filled alike but differ in address, which is what the tests compare to tell
// which one is in use.
const PPB_OpenGLES2 kTableA = MakeRecordingTable();
const PPB_OpenGLES2 kTableB = MakeRecordingTable();
const int kQueryExtension = 0;  // any address serves as an extension table

// The host's own GLES2 table is withheld: each test offers the recording tables it needs.
class Gles2Test : public WrapperTest {
 protected:
  // The log, the table slots and the thread's current context outlive a single test in the same
  // process, so they are reset before the next one starts. Terminating leaves the extension slots
  // as they were.
  Gles2Test() {
    GlCalls::Get().calls.clear();
    glTerminatePPAPI();
    glSetCurrentContextPPAPI(0);
    host_.WithholdInterface("PPB_OpenGLES2;1.0");
  }
  ~Gles2Test() override {
    glTerminatePPAPI();
    glSetCurrentContextPPAPI(0);
  }

  // Serves the table under the name, withheld or not before.
  void OfferTable(const char* name, const void* table) {
    host_.RestoreInterface(name);
    knobs_.OfferInterface(name, table);
  }
};

TEST_F(Gles2Test, InitializeNeedsOnlyTheMainTable) {
  StartModule();
  EXPECT_EQ(glInitializePPAPI(Getter()), GL_FALSE);
  EXPECT_EQ(glGetInterfacePPAPI(), nullptr);
  EXPECT_EQ(glInitializePPAPI(nullptr), GL_FALSE);

  OfferTable("PPB_OpenGLES2;1.0", &kTableA);
  OfferTable("PPB_OpenGLES2Query;1.0", &kQueryExtension);
  EXPECT_EQ(glInitializePPAPI(Getter()), GL_TRUE);
  EXPECT_EQ(glGetInterfacePPAPI(), &kTableA);
  EXPECT_EQ(glGetQueryInterfacePPAPI(), &kQueryExtension);
  EXPECT_EQ(glGetInstancedArraysInterfacePPAPI(), nullptr);  // missing is not a failure
  // Two of the three initialise calls above had a getter, and each asked for this missing
  // extension: an empty slot is tried again, and the failed first call asked for extensions too.
  EXPECT_EQ(knobs_.InterfaceRequestCount("PPB_OpenGLES2DrawBuffers(Dev);1.0"), 2);
}

TEST_F(Gles2Test, TablesAreKeptWithinAModuleAndAskedAgainAfterTerminate) {
  StartModule();
  OfferTable("PPB_OpenGLES2;1.0", &kTableA);
  OfferTable("PPB_OpenGLES2Query;1.0", &kQueryExtension);
  ASSERT_EQ(glInitializePPAPI(Getter()), GL_TRUE);

  OfferTable("PPB_OpenGLES2;1.0", &kTableB);
  EXPECT_EQ(glInitializePPAPI(Getter()), GL_TRUE);
  EXPECT_EQ(glGetInterfacePPAPI(), &kTableA);  // a filled slot is kept

  // Clearing the main slot is what lets the next initialise pick up table B.
  EXPECT_EQ(glTerminatePPAPI(), GL_TRUE);
  EXPECT_EQ(glGetInterfacePPAPI(), nullptr);
  EXPECT_EQ(glGetQueryInterfacePPAPI(), &kQueryExtension);  // extensions stay
  EXPECT_EQ(glInitializePPAPI(Getter()), GL_TRUE);
  EXPECT_EQ(glGetInterfacePPAPI(), &kTableB);
}

TEST_F(Gles2Test, ANewModuleGetsItsHostsTables) {
  OfferTable("PPB_OpenGLES2;1.0", &kTableA);
  OfferTable("PPB_OpenGLES2Query;1.0", &kQueryExtension);
  StartModule();
  ASSERT_EQ(glInitializePPAPI(Getter()), GL_TRUE);
  StopModule();

  // The next host in the same process has no GLES2 at all.
  host_.WithholdInterface("PPB_OpenGLES2;1.0");
  host_.WithholdInterface("PPB_OpenGLES2Query;1.0");
  // No glTerminatePPAPI comes between the two modules. The slots are expected to be empty all the
  // same, including the extension's, which terminating alone would have kept.
  StartModule();
  EXPECT_EQ(glInitializePPAPI(Getter()), GL_FALSE);
  EXPECT_EQ(glGetInterfacePPAPI(), nullptr);
  EXPECT_EQ(glGetQueryInterfacePPAPI(), nullptr);
}

TEST_F(Gles2Test, CallsForwardWithTheCurrentContext) {
  StartModule();
  OfferTable("PPB_OpenGLES2;1.0", &kTableA);
  ASSERT_EQ(glInitializePPAPI(Getter()), GL_TRUE);
  EXPECT_EQ(glGetCurrentContextPPAPI(), 0);
  glSetCurrentContextPPAPI(9);
  EXPECT_EQ(glGetCurrentContextPPAPI(), 9);

  glClear(GL_COLOR_BUFFER_BIT);
  glViewport(1, 2, 300, 400);
  glUniform4f(5, 0.25f, 0.5f, 0.75f, 1.0f);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 16, 8, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, "pixels");
  EXPECT_EQ(glGetError(), 0x0500u + 9);
  EXPECT_EQ(glCreateShader(GL_VERTEX_SHADER), GLuint{GL_VERTEX_SHADER + 1});
  EXPECT_EQ(glIsTexture(3), 1);
  EXPECT_EQ(glIsTexture(4), 0);
  EXPECT_EQ(glGetString(GL_VERSION), kVersion);

  // The GetError, CreateShader, IsTexture and GetString slots answer without logging, so four
  // lines are expected. Constants appear in decimal: 0x4000 as 16384, 0x0DE1 as 3553, 0x1909 as
  // 6409 and 0x1401 as 5121.
  const std::vector<std::string> expected = {
      "Clear 9 16384",
      "Viewport 9 1 2 300 400",
      "Uniform4f 9 5 0.250000 0.500000 0.750000 1.000000",
      "TexImage2D 9 3553 0 6409 16 8 0 6409 5121 pixels",
  };
  EXPECT_EQ(GlCalls::Get().calls, expected);
}

TEST_F(Gles2Test, TheCurrentContextBelongsToTheCallingThread) {
  StartModule();
  OfferTable("PPB_OpenGLES2;1.0", &kTableA);
  ASSERT_EQ(glInitializePPAPI(Getter()), GL_TRUE);
  glSetCurrentContextPPAPI(9);
  // Starts at a value that is neither 0 nor a context used here, so the later check for 0 shows
  // that the thread really wrote it.
  PP_Resource seen_by_other = -1;
  std::thread other([&] {
    seen_by_other = glGetCurrentContextPPAPI();
    glSetCurrentContextPPAPI(4);
    glClear(GL_DEPTH_BUFFER_BIT);
  });
  // Joined before the checks, because the log and seen_by_other are shared without a lock.
  other.join();
  EXPECT_EQ(seen_by_other, 0);
  EXPECT_EQ(glGetCurrentContextPPAPI(), 9);
  // The other thread's call carried its own context 4, with the depth bit 0x0100 logged as 256,
  // not the 9 set on this thread.
  EXPECT_EQ(GlCalls::Get().calls, std::vector<std::string>{"Clear 4 256"});
}

}  // namespace
}  // namespace wf_test
