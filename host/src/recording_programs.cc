// The recorder's shaders, programs and uniforms. Compiling and linking always succeed: the
// recorder checks no shader text, it keeps what a module reads back.
#include <algorithm>
#include <cstring>

#include "recording_context.h"

namespace wfhost {
namespace {

// Copies text into a GL-style output buffer: at most bufsize - 1 bytes and a terminator.
void CopyOut(const std::string& text, GLsizei bufsize, GLsizei* length, char* out) {
  // Stays 0 when there is no buffer or no room, so *length then reports 0. Otherwise it counts the
  // copied bytes without the terminator.
  GLsizei n = 0;
  if (out && bufsize > 0) {
    // The bufsize > 0 test above keeps bufsize - 1 from going negative and turning into a huge
    // size_t. With "hello" and a bufsize of 4, n is 3: "hel" and the terminator fill the buffer.
    n = static_cast<GLsizei>(std::min<size_t>(text.size(), static_cast<size_t>(bufsize - 1)));
    std::memcpy(out, text.data(), static_cast<size_t>(n));
    out[n] = '\0';
  }
  if (length) *length = n;
}

// The smallest location that neither map gives out.
GLint FirstFree(const std::map<std::string, GLint>& a, const std::map<std::string, GLint>& b) {
  // Counts up from 0, so gaps are filled first: with 0 taken in one map and 1 and 3 in the other,
  // the answer is 2.
  GLint location = 0;
  auto taken = [&](GLint l) {
    auto has = [l](const auto& kv) { return kv.second == l; };
    return std::any_of(a.begin(), a.end(), has) || std::any_of(b.begin(), b.end(), has);
  };
  while (taken(location)) ++location;
  return location;
}

}  // namespace

// Null for an unknown name. The pointer leads into the shared_ table, so it must not be used once
// CollectProgram has erased that entry.
RecordingContext::Program* RecordingContext::FindProgram(GLuint program) {
  auto it = shared_->programs.find(program);
  return it == shared_->programs.end() ? nullptr : &it->second;
}

RecordingContext::Shader* RecordingContext::FindShader(GLuint shader) {
  auto it = shared_->shaders.find(shader);
  return it == shared_->shaders.end() ? nullptr : &it->second;
}

// Erases a shader once it is both flagged for deletion and absent from the list of every program
// in shared_. Deleting, detaching and erasing a program each end up here, so those calls may come
// in any order.
void RecordingContext::CollectShader(GLuint shader) {
  Shader* s = FindShader(shader);
  if (!s || !s->delete_pending) return;
  for (const auto& [name, program] : shared_->programs) {
    if (std::find(program.shaders.begin(), program.shaders.end(), shader) != program.shaders.end())
      return;
  }
  shared_->shaders.erase(shader);
}

// Erases a program that is flagged for deletion and is not the current one, then gives its shaders
// the chance to go too.
void RecordingContext::CollectProgram(GLuint program) {
  Program* p = FindProgram(program);
  if (!p || !p->delete_pending || program_ == program) return;
  // The list is copied because erasing the program destroys it. The erase has to come before the
  // loop: CollectShader searches the remaining programs and would otherwise still find these
  // shaders attached here.
  const std::vector<GLuint> shaders = p->shaders;
  shared_->programs.erase(program);
  for (GLuint shader : shaders) CollectShader(shader);
}

void RecordingContext::AttachShader(GLuint program, GLuint shader) {
  Program* p = FindProgram(program);
  if (!p || !FindShader(shader)) return;
  // A second attach of the same shader adds nothing, so GL_ATTACHED_SHADERS counts each one once.
  if (std::find(p->shaders.begin(), p->shaders.end(), shader) == p->shaders.end())
    p->shaders.push_back(shader);
}

void RecordingContext::BindAttribLocation(GLuint program, GLuint index, const char* name) {
  Program* p = FindProgram(program);
  // A null name cannot become a map key, and an index of kVertexAttribs or above is dropped.
  // Binding the same name again replaces its earlier index.
  if (!p || !name || index >= kVertexAttribs) return;
  p->bound_attributes[name] = static_cast<GLint>(index);  // takes effect at the next link
}

void RecordingContext::CompileShader(GLuint shader) {
  // Only sets the flag that GL_COMPILE_STATUS reads back; it is false for a shader that was never
  // compiled.
  if (Shader* s = FindShader(shader)) s->compiled = true;
}

GLuint RecordingContext::CreateProgram() {
  // Programs and shaders draw from one counter, so a program and a shader do not get the same
  // name. CreateShader uses the same counter.
  const GLuint name = shared_->next_shader_or_program++;
  shared_->programs[name] = Program();
  return name;
}

GLuint RecordingContext::CreateShader(GLenum type) {
  // Any other type returns 0 before a name is used up.
  if (type != GL_VERTEX_SHADER && type != GL_FRAGMENT_SHADER) return 0;
  const GLuint name = shared_->next_shader_or_program++;
  shared_->shaders[name].type = type;
  return name;
}

void RecordingContext::DeleteProgram(GLuint program) {
  if (Program* p = FindProgram(program)) {
    // The flag must be set first, since CollectProgram returns early without it. If the program is
    // current, UseProgram finishes the deletion when it switches away.
    p->delete_pending = true;
    CollectProgram(program);  // stays while it is the current program
  }
}

void RecordingContext::DeleteShader(GLuint shader) {
  if (Shader* s = FindShader(shader)) {
    // Set before the collect call for the same reason. If a program still holds the shader,
    // DetachShader or the erasing of that program completes the deletion.
    s->delete_pending = true;
    CollectShader(shader);  // stays while attached
  }
}

void RecordingContext::DetachShader(GLuint program, GLuint shader) {
  Program* p = FindProgram(program);
  if (!p) return;
  p->shaders.erase(std::remove(p->shaders.begin(), p->shaders.end(), shader), p->shaders.end());
  // Runs after the removal so that this program no longer counts as a holder. If shader 5 was
  // deleted while attached only to program 7, detaching it from 7 erases it here.
  CollectShader(shader);
}

void RecordingContext::GetActiveAttrib(GLuint /*program*/, GLuint /*index*/, GLsizei bufsize,
                                       GLsizei* length, GLint* size, GLenum* type, char* name) {
  // The recorder does not read shader text, so it knows no active variables.
  CopyOut(std::string(), bufsize, length, name);
  if (size) *size = 0;
  if (type) *type = 0;
}

void RecordingContext::GetActiveUniform(GLuint program, GLuint index, GLsizei bufsize,
                                        GLsizei* length, GLint* size, GLenum* type, char* name) {
  // Uniforms get the same empty answer as attributes: an empty name, size 0 and type 0.
  GetActiveAttrib(program, index, bufsize, length, size, type, name);
}

void RecordingContext::GetAttachedShaders(GLuint program, GLsizei maxcount, GLsizei* count,
                                          GLuint* shaders) {
  Program* p = FindProgram(program);
  GLsizei n = 0;
  // An unknown program or a null array copies nothing and reports 0. With two shaders attached and
  // a maxcount of 1, only the first is written and the count is 1.
  for (size_t i = 0; p && shaders && i < p->shaders.size() && n < maxcount; ++i)
    shaders[n++] = p->shaders[i];
  if (count) *count = n;
}

GLint RecordingContext::GetAttribLocation(GLuint program, const char* name) {
  Program* p = FindProgram(program);
  if (!p || !name) return -1;
  auto it = p->attributes.find(name);
  // A name keeps the location it was first given, until a link applies a binding for it.
  if (it != p->attributes.end()) return it->second;
  // A name not seen before gets a location instead of -1, whether or not the program is linked.
  // Bindings still waiting for a link are avoided as well: with "uv" bound to 0 and nothing else
  // known, asking for "pos" gives 1.
  const GLint location = FirstFree(p->attributes, p->bound_attributes);
  p->attributes[name] = location;
  return location;
}

void RecordingContext::GetProgramiv(GLuint program, GLenum pname, GLint* params) {
  Program* p = FindProgram(program);
  if (!p || !params) return;
  switch (pname) {
    case GL_LINK_STATUS:
      params[0] = p->linked ? GL_TRUE : GL_FALSE;
      break;
    case GL_VALIDATE_STATUS:
      params[0] = p->validated ? GL_TRUE : GL_FALSE;
      break;
    case GL_DELETE_STATUS:
      params[0] = p->delete_pending ? GL_TRUE : GL_FALSE;
      break;
    case GL_ATTACHED_SHADERS:
      params[0] = static_cast<GLint>(p->shaders.size());
      break;
    // These zeros agree with the empty strings that GetProgramInfoLog, GetActiveAttrib and
    // GetActiveUniform return.
    case GL_INFO_LOG_LENGTH:
    case GL_ACTIVE_ATTRIBUTES:
    case GL_ACTIVE_UNIFORMS:
    case GL_ACTIVE_ATTRIBUTE_MAX_LENGTH:
    case GL_ACTIVE_UNIFORM_MAX_LENGTH:
      params[0] = 0;
      break;
    // An unlisted pname leaves params as the caller had it.
    default:
      break;
  }
}

void RecordingContext::GetProgramInfoLog(GLuint /*program*/, GLsizei bufsize, GLsizei* length,
                                         char* infolog) {
  CopyOut(std::string(), bufsize, length, infolog);
}

void RecordingContext::GetShaderiv(GLuint shader, GLenum pname, GLint* params) {
  Shader* s = FindShader(shader);
  if (!s || !params) return;
  switch (pname) {
    case GL_SHADER_TYPE:
      params[0] = static_cast<GLint>(s->type);
      break;
    case GL_COMPILE_STATUS:
      params[0] = s->compiled ? GL_TRUE : GL_FALSE;
      break;
    case GL_DELETE_STATUS:
      params[0] = s->delete_pending ? GL_TRUE : GL_FALSE;
      break;
    case GL_INFO_LOG_LENGTH:
      params[0] = 0;
      break;
    case GL_SHADER_SOURCE_LENGTH:
      // Includes the terminator, except that no source reports 0. For "abc" this is 4, and
      // GetShaderSource with a bufsize of 4 then returns the whole text.
      params[0] = s->source.empty() ? 0 : static_cast<GLint>(s->source.size() + 1);
      break;
    default:
      break;
  }
}

void RecordingContext::GetShaderInfoLog(GLuint /*shader*/, GLsizei bufsize, GLsizei* length,
                                        char* infolog) {
  CopyOut(std::string(), bufsize, length, infolog);
}

void RecordingContext::GetShaderPrecisionFormat(GLenum /*shadertype*/, GLenum precisiontype,
                                                GLint* range, GLint* precision) {
  // As a desktop-class GPU answers: IEEE single precision floats, 32-bit integers.
  const bool is_int =
      precisiontype == GL_LOW_INT || precisiontype == GL_MEDIUM_INT || precisiontype == GL_HIGH_INT;
  if (range) {
    // The range is given as base-2 logarithms of the smallest and largest value, rounded down:
    // -2^31 gives 31, while 2^31 - 1 gives 30. Floats reach almost 2^128 either way, hence 127.
    range[0] = is_int ? 31 : 127;
    range[1] = is_int ? 30 : 127;
  }
  // Integers are exact, so their precision is 0; a single precision float stores 23 fraction bits.
  if (precision) *precision = is_int ? 0 : 23;
}

void RecordingContext::GetShaderSource(GLuint shader, GLsizei bufsize, GLsizei* length,
                                       char* source) {
  Shader* s = FindShader(shader);
  // An unknown shader reads back as empty text, which still terminates the buffer and sets *length
  // to 0.
  CopyOut(s ? s->source : std::string(), bufsize, length, source);
}

void RecordingContext::GetUniformfv(GLuint program, GLint location, GLfloat* params) {
  Program* p = FindProgram(program);
  if (!p || !params) return;
  auto it = p->uniform_values.find(location);
  // Returns what SetUniform last stored at this location. A location that was never set leaves
  // params untouched.
  if (it != p->uniform_values.end()) std::copy(it->second.begin(), it->second.end(), params);
}

void RecordingContext::GetUniformiv(GLuint program, GLint location, GLint* params) {
  Program* p = FindProgram(program);
  if (!p || !params) return;
  auto it = p->uniform_values.find(location);
  if (it == p->uniform_values.end()) return;
  // Values are kept as floats whatever call set them, so the cast drops any fraction: 2.75 reads
  // back as 2.
  for (size_t i = 0; i < it->second.size(); ++i) params[i] = static_cast<GLint>(it->second[i]);
}

GLint RecordingContext::GetUniformLocation(GLuint program, const char* name) {
  Program* p = FindProgram(program);
  if (!p || !name) return -1;
  auto it = p->uniforms.find(name);
  if (it != p->uniforms.end()) return it->second;
  // The map's size is the next free number because names are only added here, one location each:
  // the first name gets 0, the second 1. Attributes need FirstFree instead, since bindings can
  // leave gaps.
  const GLint location = static_cast<GLint>(p->uniforms.size());
  p->uniforms[name] = location;
  return location;
}

GLboolean RecordingContext::IsProgram(GLuint program) {
  // Still true for a program that is flagged for deletion but current, because its entry remains
  // until it is collected.
  return FindProgram(program) ? GL_TRUE : GL_FALSE;
}
GLboolean RecordingContext::IsShader(GLuint shader) {
  return FindShader(shader) ? GL_TRUE : GL_FALSE;
}

void RecordingContext::LinkProgram(GLuint program) {
  Program* p = FindProgram(program);
  if (!p) return;
  // After this, a name that GetAttribLocation had placed at 0 and that was then bound to 3 answers
  // 3.
  p->linked = true;
  // Bound locations take effect now; names given out before keep theirs unless bound anew.
  for (const auto& [name, location] : p->bound_attributes) p->attributes[name] = location;
}

void RecordingContext::ShaderSource(GLuint shader, GLsizei count, const char** str,
                                    const GLint* length) {
  Shader* s = FindShader(shader);
  if (!s || !str) return;
  // Each call replaces the earlier text; the pieces of one call are joined in order.
  s->source.clear();
  for (GLsizei i = 0; i < count; ++i) {
    if (!str[i]) continue;
    // A null length array or a negative entry means the piece ends at its terminator; otherwise
    // exactly that many bytes are taken. Pieces "ab" and "cdef" with lengths -1 and 2 give "abcd".
    if (length && length[i] >= 0) {
      s->source.append(str[i], static_cast<size_t>(length[i]));
    } else {
      s->source.append(str[i]);
    }
  }
}

void RecordingContext::SetUniform(GLint location, GLsizei count, int components,
                                  const GLfloat* values) {
  // Uniforms go to the current program, so UseProgram must come first. With no current program, or
  // with the location -1 that a failed lookup returns, the call does nothing.
  Program* p = FindProgram(program_);
  if (!p || location < 0 || count <= 0 || !values) return;
  // Replaces the whole earlier value at this location. A count of 2 with 3 components stores 6
  // floats.
  p->uniform_values[location].assign(
      values, values + static_cast<size_t>(count) * static_cast<size_t>(components));
}

void RecordingContext::SetUniform(GLint location, GLsizei count, int components,
                                  const GLint* values) {
  // Checked before the vector is built, because the range below needs a real pointer and a
  // positive size. The location and the current program are left to the float overload.
  if (!values || count <= 0) return;
  std::vector<GLfloat> as_float(
      values, values + static_cast<size_t>(count) * static_cast<size_t>(components));
  // Integers share the float store, so those beyond 2^24 may be rounded: 16777217 becomes
  // 16777216.
  SetUniform(location, count, components, as_float.data());
}

void RecordingContext::Uniform1f(GLint location, GLfloat x) { SetUniform(location, 1, 1, &x); }
void RecordingContext::Uniform1fv(GLint location, GLsizei count, const GLfloat* v) {
  SetUniform(location, count, 1, v);
}
// The pointer's type selects the GLint overload, which converts and then stores as Uniform1f does.
void RecordingContext::Uniform1i(GLint location, GLint x) { SetUniform(location, 1, 1, &x); }
void RecordingContext::Uniform1iv(GLint location, GLsizei count, const GLint* v) {
  SetUniform(location, count, 1, v);
}
void RecordingContext::Uniform2f(GLint location, GLfloat x, GLfloat y) {
  const GLfloat v[] = {x, y};
  SetUniform(location, 1, 2, v);
}
void RecordingContext::Uniform2fv(GLint location, GLsizei count, const GLfloat* v) {
  SetUniform(location, count, 2, v);
}
void RecordingContext::Uniform2i(GLint location, GLint x, GLint y) {
  const GLint v[] = {x, y};
  SetUniform(location, 1, 2, v);
}
void RecordingContext::Uniform2iv(GLint location, GLsizei count, const GLint* v) {
  SetUniform(location, count, 2, v);
}
void RecordingContext::Uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) {
  const GLfloat v[] = {x, y, z};
  SetUniform(location, 1, 3, v);
}
void RecordingContext::Uniform3fv(GLint location, GLsizei count, const GLfloat* v) {
  SetUniform(location, count, 3, v);
}
void RecordingContext::Uniform3i(GLint location, GLint x, GLint y, GLint z) {
  const GLint v[] = {x, y, z};
  SetUniform(location, 1, 3, v);
}
void RecordingContext::Uniform3iv(GLint location, GLsizei count, const GLint* v) {
  SetUniform(location, count, 3, v);
}
void RecordingContext::Uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  const GLfloat v[] = {x, y, z, w};
  SetUniform(location, 1, 4, v);
}
void RecordingContext::Uniform4fv(GLint location, GLsizei count, const GLfloat* v) {
  SetUniform(location, count, 4, v);
}
void RecordingContext::Uniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) {
  const GLint v[] = {x, y, z, w};
  SetUniform(location, 1, 4, v);
}
void RecordingContext::Uniform4iv(GLint location, GLsizei count, const GLint* v) {
  SetUniform(location, count, 4, v);
}
void RecordingContext::UniformMatrix2fv(GLint location, GLsizei count, GLboolean /*transpose*/,
                                        const GLfloat* value) {
  // A matrix is stored as rows times columns components in the order given, here 4 for each.
  SetUniform(location, count, 4, value);
}
void RecordingContext::UniformMatrix3fv(GLint location, GLsizei count, GLboolean /*transpose*/,
                                        const GLfloat* value) {
  SetUniform(location, count, 9, value);
}
void RecordingContext::UniformMatrix4fv(GLint location, GLsizei count, GLboolean /*transpose*/,
                                        const GLfloat* value) {
  // Two matrices store 32 floats under the one location.
  SetUniform(location, count, 16, value);
}

void RecordingContext::UseProgram(GLuint program) {
  // 0 is accepted and leaves no program current; any other unknown name keeps the present one.
  if (program != 0 && !FindProgram(program)) return;
  const GLuint previous = program_;
  // Must change before the collect call, since CollectProgram refuses to erase the current
  // program. This is where a program deleted while in use finally goes.
  program_ = program;
  if (previous != program) CollectProgram(previous);
}

void RecordingContext::ValidateProgram(GLuint program) {
  if (Program* p = FindProgram(program)) p->validated = true;
}

}  // namespace wfhost
