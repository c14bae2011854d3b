// VideoRenderer: the YUV shader program. Main thread, with the renderer's context current.
#include <cstring>
#include <string>

#include "logging/logging.h"
#include "render/video_renderer.h"
#include "ppapi/gles2/gles2.h"

namespace corvale {
namespace {

constexpr GLsizei kInfoLogSize = 256;  // 255 characters of GL's info log and the NUL

}  // namespace

void VideoRenderer::BuildShaderProgram() {
  program_ = glCreateProgram();
  CompileAndAttachShader(program_, GL_VERTEX_SHADER, shaders_.vertex);
  CompileAndAttachShader(program_, GL_FRAGMENT_SHADER, shaders_.fragment);
  glLinkProgram(program_);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (linked == 0) {
    char infoLog[kInfoLogSize] = {};
    glGetProgramInfoLog(program_, kInfoLogSize, nullptr, infoLog);
    LogError("glLinkProgram failed: %s", infoLog);
    Fail("linkProgram", -1, (std::string("glLinkProgram failed: ") + infoLog).c_str());
  }
}

void VideoRenderer::CompileAndAttachShader(GLuint program, GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  // The length counts the terminating NUL as well.
  const GLint length = static_cast<GLint>(std::strlen(source) + 1);
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == 0) {
    char infoLog[kInfoLogSize] = {};
    glGetShaderInfoLog(shader, kInfoLogSize, nullptr, infoLog);
    LogError("glCompileShader failed: %s", infoLog);
    Fail("compileShader", -1, (std::string("glCompileShader failed: ") + infoLog).c_str());
  }
  // Attached also after a failed compile: linking then reports the failure too.
  glAttachShader(program, shader);
  // The program keeps the attached shader alive.
  glDeleteShader(shader);
}

}  // namespace corvale
