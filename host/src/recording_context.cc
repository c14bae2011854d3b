// The recorder's objects, bindings and state queries.
#include "recording_context.h"

#include <algorithm>
#include <cstring>

namespace wfhost {
namespace {

// Relies on the six face enums being consecutive in GL, from POSITIVE_X to NEGATIVE_Z, so a range
// test covers them. GL_TEXTURE_CUBE_MAP itself is outside the range and gives false.
bool IsCubeFace(GLenum target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

// Bytes per pixel of a ReadPixels format and type; 0 for a pair GL ES 2.0 does not read.
int BytesPerPixel(GLenum format, GLenum type) {
  // A packed type holds the whole pixel in one 16-bit value, so the answer is 2 without looking at
  // the format.
  if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_4_4_4_4 ||
      type == GL_UNSIGNED_SHORT_5_5_5_1) {
    return 2;
  }
  // From here one component takes one byte, so the size equals the component count: RGB gives 3,
  // LUMINANCE_ALPHA gives 2.
  if (type != GL_UNSIGNED_BYTE) return 0;
  switch (format) {
    case GL_RGBA:
      return 4;
    case GL_RGB:
      return 3;
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_ALPHA:
    case GL_LUMINANCE:
      return 1;
    default:
      return 0;
  }
}

// A texture's parameters before the module sets any.
GLint DefaultTextureParameter(GLenum pname) {
  // These are GL's own initial values, so a parameter reads correctly before any TexParameter call
  // has stored it. Other names read as 0.
  switch (pname) {
    case GL_TEXTURE_MIN_FILTER:
      return GL_NEAREST_MIPMAP_LINEAR;
    case GL_TEXTURE_MAG_FILTER:
      return GL_LINEAR;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
      return GL_REPEAT;
    default:
      return 0;
  }
}

}  // namespace

// ---- Objects<T> ----

template <typename T>
void RecordingContext::Objects<T>::Generate(GLsizei n, GLuint* out) {
  // A null `out` or an n of zero or less hands out nothing and leaves next_name alone. The names
  // are reserved here without an object behind them; Make creates that on the first bind.
  for (GLsizei i = 0; out && i < n; ++i) {
    out[i] = next_name++;
    names.insert(out[i]);
  }
}

// Returns null for a name that was generated but not yet bound, as well as for an unknown one. The
// Bind methods make no object for 0, so looking up an empty binding gives null too. The pointer
// stays valid until the name is erased, because std::map does not move its elements.
template <typename T>
T* RecordingContext::Objects<T>::Find(GLuint name) {
  auto it = objects.find(name);
  return it == objects.end() ? nullptr : &it->second;
}

// Returns the existing object if there is one, otherwise a default-constructed one.
template <typename T>
T& RecordingContext::Objects<T>::Make(GLuint name) {
  // Binding a name nobody generated also makes the object, as GL ES 2.0 allows.
  names.insert(name);
  // Keeps Generate from handing out a name the module chose itself: with next_name at 3, binding 7
  // moves it to 8. For the largest GLuint, name + 1 wraps to 0 and max keeps the old value.
  next_name = std::max(next_name, name + 1);
  return objects[name];
}

// The result tells whether the name was known, generated or bound, and not whether an object
// existed. The Delete methods use it to skip unknown names and repeats within one array.
template <typename T>
bool RecordingContext::Objects<T>::Erase(GLuint name) {
  objects.erase(name);
  return names.erase(name) != 0;
}

// ---- The context ----

RecordingContext::RecordingContext(const RecordingContext* share, bool depth_stencil)
    : shared_(share ? share->shared_ : std::make_shared<ShareGroup>()),
      depth_stencil_(depth_stencil) {}

// The size is recorded nowhere but in these two rectangles. Each flag left false preserves the
// rectangle already set, for instance by Viewport or Scissor.
void RecordingContext::Resize(int32_t width, int32_t height, bool set_viewport, bool set_scissor) {
  if (set_viewport) viewport_ = {0, 0, width, height};
  if (set_scissor) scissor_ = {0, 0, width, height};
}

// Gives the bound name without looking up the object; 0 means nothing is bound. The index stays
// within the array because ActiveTexture refuses units beyond kTextureUnits.
GLuint RecordingContext::BoundTexture2D() const {
  return texture_2d_[static_cast<size_t>(active_texture_ - GL_TEXTURE0)];
}

// The common lookup behind the texture parameter calls and TexImage2D. Null means an unknown
// target or no texture bound there, and the callers then do nothing.
RecordingContext::Texture* RecordingContext::BoundTexture(GLenum target) {
  const size_t unit = static_cast<size_t>(active_texture_ - GL_TEXTURE0);
  if (target == GL_TEXTURE_2D) return shared_->textures.Find(texture_2d_[unit]);
  // A single face is not a binding point of its own: all six lead to the one cube texture bound on
  // the unit.
  if (target == GL_TEXTURE_CUBE_MAP || IsCubeFace(target))
    return shared_->textures.Find(texture_cube_[unit]);
  return nullptr;
}

// Null for an unknown target or when no buffer is bound to it.
RecordingContext::Buffer* RecordingContext::BoundBuffer(GLenum target) {
  if (target == GL_ARRAY_BUFFER) return shared_->buffers.Find(array_buffer_);
  if (target == GL_ELEMENT_ARRAY_BUFFER) return shared_->buffers.Find(element_array_buffer_);
  return nullptr;
}

// Null while framebuffer_ is 0, since the context's own buffer has no entry in framebuffers_.
// Attachment calls made then have no effect.
RecordingContext::Framebuffer* RecordingContext::BoundFramebuffer(GLenum target) {
  return target == GL_FRAMEBUFFER ? framebuffers_.Find(framebuffer_) : nullptr;
}

// Guards the index that the other methods compute as active_texture_ - GL_TEXTURE0. With 16 units,
// GL_TEXTURE15 is the last one accepted; anything else leaves the current unit selected.
void RecordingContext::ActiveTexture(GLenum texture) {
  if (texture >= GL_TEXTURE0 && texture < GL_TEXTURE0 + kTextureUnits) active_texture_ = texture;
}

void RecordingContext::BindBuffer(GLenum target, GLuint buffer) {
  if (target != GL_ARRAY_BUFFER && target != GL_ELEMENT_ARRAY_BUFFER) return;
  // The first bind turns a name into an object, which is what IsBuffer and BufferData look for.
  // Binding 0 creates nothing and just clears the binding.
  if (buffer != 0 && !shared_->buffers.Find(buffer)) shared_->buffers.Make(buffer);
  (target == GL_ARRAY_BUFFER ? array_buffer_ : element_array_buffer_) = buffer;
}

void RecordingContext::BindFramebuffer(GLenum target, GLuint framebuffer) {
  if (target != GL_FRAMEBUFFER) return;
  // Framebuffers live in this context and not in the share group, so the same number may name a
  // different framebuffer in another context.
  if (framebuffer != 0 && !framebuffers_.Find(framebuffer)) framebuffers_.Make(framebuffer);
  framebuffer_ = framebuffer;
}

void RecordingContext::BindRenderbuffer(GLenum target, GLuint renderbuffer) {
  if (target != GL_RENDERBUFFER) return;
  // Looks in the share group, so a renderbuffer made by a sharing context is reused here with its
  // recorded storage.
  if (renderbuffer != 0 && !shared_->renderbuffers.Find(renderbuffer))
    shared_->renderbuffers.Make(renderbuffer);
  renderbuffer_ = renderbuffer;
}

void RecordingContext::BindTexture(GLenum target, GLuint texture) {
  if (target != GL_TEXTURE_2D && target != GL_TEXTURE_CUBE_MAP) return;
  // Name 0 skips the type check, so it unbinds either target.
  if (texture != 0) {
    Texture* object = shared_->textures.Find(texture);
    if (!object) object = &shared_->textures.Make(texture);
    // The first bind fixes the texture's type for its lifetime. A texture first bound as
    // GL_TEXTURE_2D cannot later take the cube map binding of a unit.
    if (object->target == 0) object->target = target;
    if (object->target != target) return;  // GL_INVALID_OPERATION in GL: the binding stays
  }
  const size_t unit = static_cast<size_t>(active_texture_ - GL_TEXTURE0);
  (target == GL_TEXTURE_2D ? texture_2d_ : texture_cube_)[unit] = texture;
}

// Keeps the size and usage that GetBufferParameteriv reports, and drops the contents. Without a
// bound buffer the call does nothing.
void RecordingContext::BufferData(GLenum target, GLsizeiptr size, const void* /*data*/,
                                  GLenum usage) {
  if (Buffer* buffer = BoundBuffer(target)) {
    buffer->size = size;
    buffer->usage = usage;
  }
}

// Attachments are not examined: a framebuffer with none also reports complete. A target other than
// GL_FRAMEBUFFER gives 0.
GLenum RecordingContext::CheckFramebufferStatus(GLenum target) {
  return target == GL_FRAMEBUFFER ? GL_FRAMEBUFFER_COMPLETE : 0;
}

void RecordingContext::ClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  // Brings values into 0 to 1, so -0.5 is stored as 0 and 1.5 as 1. The argument order matters for
  // NaN: max(0, NaN) returns its first argument, so NaN becomes 0.
  auto clamp = [](GLclampf v) { return std::min(1.f, std::max(0.f, v)); };
  clear_color_ = {clamp(red), clamp(green), clamp(blue), clamp(alpha)};
}

void RecordingContext::ClearDepthf(GLclampf depth) {
  clear_depth_ = std::min(1.f, std::max(0.f, depth));
}

void RecordingContext::ClearStencil(GLint s) { clear_stencil_ = s; }

void RecordingContext::DeleteBuffers(GLsizei n, const GLuint* buffers) {
  for (GLsizei i = 0; buffers && i < n; ++i) {
    const GLuint name = buffers[i];
    // Skips 0, unknown names and a name listed a second time, as Erase has already removed it by
    // then.
    if (name == 0 || !shared_->buffers.Erase(name)) continue;
    // Bindings must not outlive the object, or a state query would still report the deleted name.
    // This resets the bindings of this context; other contexts in the share group are not touched.
    if (array_buffer_ == name) array_buffer_ = 0;
    if (element_array_buffer_ == name) element_array_buffer_ = 0;
    // An attribute remembers the buffer that was bound when its pointer was set, so all of them
    // are searched, enabled or not.
    for (VertexAttrib& attrib : attribs_) {
      if (attrib.buffer == name) attrib.buffer = 0;
    }
  }
}

// Attachments go away with the framebuffer object; the textures and renderbuffers they named stay
// in the share group.
void RecordingContext::DeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
  for (GLsizei i = 0; framebuffers && i < n; ++i) {
    const GLuint name = framebuffers[i];
    if (name == 0 || !framebuffers_.Erase(name)) continue;
    if (framebuffer_ == name) framebuffer_ = 0;  // back to the context's own, as in GL
  }
}

void RecordingContext::DeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
  for (GLsizei i = 0; renderbuffers && i < n; ++i) {
    const GLuint name = renderbuffers[i];
    if (name == 0 || !shared_->renderbuffers.Erase(name)) continue;
    if (renderbuffer_ == name) renderbuffer_ = 0;
    // Detaches from the framebuffer bound at this moment, which is the rule in GL. Other
    // framebuffers keep the name in their attachment lists.
    if (Framebuffer* bound = BoundFramebuffer(GL_FRAMEBUFFER)) {
      for (auto& [point, attachment] : bound->attachments) {
        // The type must be compared as well, because textures and renderbuffers are numbered
        // separately: texture 1 and renderbuffer 1 can exist together. The entry stays in the map
        // and is reset to GL_NONE and 0.
        if (attachment.type == GL_RENDERBUFFER && attachment.name == name)
          attachment = Attachment();
      }
    }
  }
}

// Works like DeleteRenderbuffers, but a texture can be bound in many places at once.
void RecordingContext::DeleteTextures(GLsizei n, const GLuint* textures) {
  for (GLsizei i = 0; textures && i < n; ++i) {
    const GLuint name = textures[i];
    if (name == 0 || !shared_->textures.Erase(name)) continue;
    // Clears the name from every unit and not just the active one. The 0u matters: std::replace
    // needs the old and new values to have the same type, here GLuint.
    std::replace(texture_2d_.begin(), texture_2d_.end(), name, 0u);
    std::replace(texture_cube_.begin(), texture_cube_.end(), name, 0u);
    if (Framebuffer* bound = BoundFramebuffer(GL_FRAMEBUFFER)) {
      for (auto& [point, attachment] : bound->attachments) {
        if (attachment.type == GL_TEXTURE && attachment.name == name) attachment = Attachment();
      }
    }
  }
}

// Capabilities are a set of enums, and presence means enabled. Names are not checked, and
// disabling one that is absent has no effect. IsEnabled and GetIntegerv read the same set.
void RecordingContext::Disable(GLenum cap) { enabled_.erase(cap); }

void RecordingContext::Enable(GLenum cap) { enabled_.insert(cap); }

// Changes the flag alone; the pointer, format and current value remain for a later enable. An
// index of 16 or more is ignored.
void RecordingContext::DisableVertexAttribArray(GLuint index) {
  if (index < kVertexAttribs) attribs_[index].enabled = false;
}

void RecordingContext::EnableVertexAttribArray(GLuint index) {
  if (index < kVertexAttribs) attribs_[index].enabled = true;
}

// Records the name without checking that such a renderbuffer exists. Name 0 detaches by storing an
// empty Attachment, which reads back the same as a point that was never set.
void RecordingContext::FramebufferRenderbuffer(GLenum target, GLenum attachment,
                                               GLenum /*renderbuffertarget*/, GLuint renderbuffer) {
  if (Framebuffer* bound = BoundFramebuffer(target)) {
    bound->attachments[attachment] =
        renderbuffer ? Attachment{GL_RENDERBUFFER, renderbuffer} : Attachment();
  }
}

// Follows the same rules as FramebufferRenderbuffer. The cube face and the level are not kept, so
// they cannot be queried later.
void RecordingContext::FramebufferTexture2D(GLenum target, GLenum attachment, GLenum /*textarget*/,
                                            GLuint texture, GLint /*level*/) {
  if (Framebuffer* bound = BoundFramebuffer(target)) {
    bound->attachments[attachment] = texture ? Attachment{GL_TEXTURE, texture} : Attachment();
  }
}

// The four Gen methods differ in where the names come from: framebuffers use this context's own
// counter, the others the share group's, which keeps those names unique across sharing contexts.
void RecordingContext::GenBuffers(GLsizei n, GLuint* buffers) {
  shared_->buffers.Generate(n, buffers);
}
void RecordingContext::GenFramebuffers(GLsizei n, GLuint* framebuffers) {
  framebuffers_.Generate(n, framebuffers);
}
void RecordingContext::GenRenderbuffers(GLsizei n, GLuint* renderbuffers) {
  shared_->renderbuffers.Generate(n, renderbuffers);
}
void RecordingContext::GenTextures(GLsizei n, GLuint* textures) {
  shared_->textures.Generate(n, textures);
}

// The caller must pass a non-null array with room for the answer: four values for the viewport and
// scissor box, two for GL_MAX_VIEWPORT_DIMS, one for the rest. When it returns false, params is
// untouched and GetIntegerv goes on with its own cases.
bool RecordingContext::IntegerState(GLenum pname, GLint* params) const {
  const size_t unit = static_cast<size_t>(active_texture_ - GL_TEXTURE0);
  switch (pname) {
    case GL_ACTIVE_TEXTURE:
      params[0] = static_cast<GLint>(active_texture_);
      return true;
    case GL_TEXTURE_BINDING_2D:
      params[0] = static_cast<GLint>(texture_2d_[unit]);
      return true;
    case GL_TEXTURE_BINDING_CUBE_MAP:
      params[0] = static_cast<GLint>(texture_cube_[unit]);
      return true;
    case GL_ARRAY_BUFFER_BINDING:
      params[0] = static_cast<GLint>(array_buffer_);
      return true;
    case GL_ELEMENT_ARRAY_BUFFER_BINDING:
      params[0] = static_cast<GLint>(element_array_buffer_);
      return true;
    case GL_FRAMEBUFFER_BINDING:
      params[0] = static_cast<GLint>(framebuffer_);
      return true;
    case GL_RENDERBUFFER_BINDING:
      params[0] = static_cast<GLint>(renderbuffer_);
      return true;
    case GL_CURRENT_PROGRAM:
      params[0] = static_cast<GLint>(program_);
      return true;
    case GL_VIEWPORT:
      std::copy(viewport_.begin(), viewport_.end(), params);
      return true;
    case GL_SCISSOR_BOX:
      std::copy(scissor_.begin(), scissor_.end(), params);
      return true;
    case GL_PACK_ALIGNMENT:
      params[0] = pack_alignment_;
      return true;
    case GL_UNPACK_ALIGNMENT:
      params[0] = unpack_alignment_;
      return true;
    case GL_STENCIL_CLEAR_VALUE:
      params[0] = clear_stencil_;
      return true;
    // The same limit that Viewport clamps its size to.
    case GL_MAX_TEXTURE_SIZE:
    case GL_MAX_CUBE_MAP_TEXTURE_SIZE:
    case GL_MAX_RENDERBUFFER_SIZE:
      params[0] = kMaxSize;
      return true;
    case GL_MAX_VIEWPORT_DIMS:
      params[0] = params[1] = kMaxSize;
      return true;
    // The length of attribs_, so an index below the reported limit passes the checks in the
    // attribute methods.
    case GL_MAX_VERTEX_ATTRIBS:
      params[0] = kVertexAttribs;
      return true;
    // Also the length of the two binding arrays, so ActiveTexture accepts each unit that a module
    // finds through this limit.
    case GL_MAX_TEXTURE_IMAGE_UNITS:
    case GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS:
    case GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS:
      params[0] = kTextureUnits;
      return true;
    case GL_MAX_VERTEX_UNIFORM_VECTORS:
    case GL_MAX_FRAGMENT_UNIFORM_VECTORS:
      params[0] = 256;
      return true;
    case GL_MAX_VARYING_VECTORS:
      params[0] = 15;
      return true;
    case GL_RED_BITS:
    case GL_GREEN_BITS:
    case GL_BLUE_BITS:
    case GL_ALPHA_BITS:
      params[0] = 8;
      return true;
    // Depth and stencil come together from the constructor's flag: 24 and 8 bits with it, 0 and 0
    // without.
    case GL_DEPTH_BITS:
      params[0] = depth_stencil_ ? 24 : 0;
      return true;
    case GL_STENCIL_BITS:
      params[0] = depth_stencil_ ? 8 : 0;
      return true;
    case GL_SUBPIXEL_BITS:
      params[0] = 4;
      return true;
    case GL_IMPLEMENTATION_COLOR_READ_FORMAT:
      params[0] = GL_RGBA;
      return true;
    case GL_IMPLEMENTATION_COLOR_READ_TYPE:
      params[0] = GL_UNSIGNED_BYTE;
      return true;
    // With both counts at zero a module has no format list to fetch, so the list queries have no
    // case here.
    case GL_NUM_COMPRESSED_TEXTURE_FORMATS:
    case GL_NUM_SHADER_BINARY_FORMATS:
      params[0] = 0;
      return true;
    case GL_SHADER_COMPILER:
      params[0] = GL_TRUE;
      return true;
    default:
      return false;
  }
}

void RecordingContext::GetIntegerv(GLenum pname, GLint* params) {
  if (!params) return;
  if (IntegerState(pname, params)) return;
  if (pname == GL_COLOR_CLEAR_VALUE) {
    // GL maps a color of 1.0 to the largest integer. The product is computed in double, since a
    // float cannot hold 2147483647 exactly: 1.0 gives 2147483647 and 0.5 gives 1073741823.
    for (size_t i = 0; i < 4; ++i) params[i] = static_cast<GLint>(clear_color_[i] * 2147483647.0);
    return;
  }
  params[0] = enabled_.count(pname) ? 1 : 0;  // capabilities, and 0 for anything else
}

void RecordingContext::GetBooleanv(GLenum pname, GLboolean* params) {
  if (!params) return;
  // GetIntegerv can write up to four values, so it fills a local array first, and then just
  // `count` of them go to the caller, whose array may hold a single element.
  GLint values[4] = {};
  const int count = pname == GL_VIEWPORT || pname == GL_SCISSOR_BOX ? 4
                    : pname == GL_MAX_VIEWPORT_DIMS                 ? 2
                                                                    : 1;
  // Tested on the floats themselves, because a tiny nonzero component could be cut to 0 by the
  // integer conversion and read as false.
  if (pname == GL_COLOR_CLEAR_VALUE) {
    for (size_t i = 0; i < 4; ++i) params[i] = clear_color_[i] != 0.f ? GL_TRUE : GL_FALSE;
    return;
  }
  GetIntegerv(pname, values);
  for (int i = 0; i < count; ++i) params[i] = values[i] != 0 ? GL_TRUE : GL_FALSE;
}

void RecordingContext::GetFloatv(GLenum pname, GLfloat* params) {
  if (!params) return;
  // These values are kept or defined as floats and are answered directly, which avoids rounding or
  // scaling through GetIntegerv. Everything else takes the integer route below.
  switch (pname) {
    case GL_COLOR_CLEAR_VALUE:
      std::copy(clear_color_.begin(), clear_color_.end(), params);
      return;
    case GL_DEPTH_CLEAR_VALUE:
      params[0] = clear_depth_;
      return;
    case GL_LINE_WIDTH:
      params[0] = line_width_;
      return;
    case GL_ALIASED_LINE_WIDTH_RANGE:
    case GL_ALIASED_POINT_SIZE_RANGE:
      params[0] = params[1] = 1.f;
      return;
    default:
      break;
  }
  GLint values[4] = {};
  const int count = pname == GL_VIEWPORT || pname == GL_SCISSOR_BOX ? 4
                    : pname == GL_MAX_VIEWPORT_DIMS                 ? 2
                                                                    : 1;
  GetIntegerv(pname, values);
  for (int i = 0; i < count; ++i) params[i] = static_cast<GLfloat>(values[i]);
}

// Leaves params unchanged when no buffer is bound to the target or the name is neither size nor
// usage.
void RecordingContext::GetBufferParameteriv(GLenum target, GLenum pname, GLint* params) {
  Buffer* buffer = BoundBuffer(target);
  if (!buffer || !params) return;
  if (pname == GL_BUFFER_SIZE) params[0] = static_cast<GLint>(buffer->size);
  if (pname == GL_BUFFER_USAGE) params[0] = static_cast<GLint>(buffer->usage);
}

// The recorder ignores bad arguments instead of raising errors, so code that loops until
// GL_NO_ERROR ends at its first call.
GLenum RecordingContext::GetError() { return GL_NO_ERROR; }

void RecordingContext::GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment,
                                                           GLenum pname, GLint* params) {
  Framebuffer* bound = BoundFramebuffer(target);
  if (!bound || !params) return;
  auto it = bound->attachments.find(attachment);
  // A point that was never attached reads as the default Attachment: type GL_NONE, name 0.
  const Attachment found = it == bound->attachments.end() ? Attachment() : it->second;
  if (pname == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) params[0] = static_cast<GLint>(found.type);
  if (pname == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME) params[0] = static_cast<GLint>(found.name);
}

// Reports what RenderbufferStorage recorded. Before that call the size is 0 by 0 and the format
// GL_RGBA4, the defaults of the struct.
void RecordingContext::GetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params) {
  Renderbuffer* bound =
      target == GL_RENDERBUFFER ? shared_->renderbuffers.Find(renderbuffer_) : nullptr;
  if (!bound || !params) return;
  if (pname == GL_RENDERBUFFER_WIDTH) params[0] = bound->width;
  if (pname == GL_RENDERBUFFER_HEIGHT) params[0] = bound->height;
  if (pname == GL_RENDERBUFFER_INTERNAL_FORMAT)
    params[0] = static_cast<GLint>(bound->internal_format);
}

const GLubyte* RecordingContext::GetString(GLenum name) {
  // The strings are static because the caller receives a bare pointer and may keep it after the
  // call returns.
  static const char kVendor[] = "wfhost";
  static const char kRenderer[] = "wfhost GL recorder (draws no pixels)";
  static const char kVersion[] = "OpenGL ES 2.0 (wfhost recorder)";
  static const char kShadingVersion[] = "OpenGL ES GLSL ES 1.00 (wfhost recorder)";
  static const char kExtensions[] = "";
  switch (name) {
    case GL_VENDOR:
      return reinterpret_cast<const GLubyte*>(kVendor);
    case GL_RENDERER:
      return reinterpret_cast<const GLubyte*>(kRenderer);
    case GL_VERSION:
      return reinterpret_cast<const GLubyte*>(kVersion);
    case GL_SHADING_LANGUAGE_VERSION:
      return reinterpret_cast<const GLubyte*>(kShadingVersion);
    case GL_EXTENSIONS:
      return reinterpret_cast<const GLubyte*>(kExtensions);
    default:
      return nullptr;
  }
}

// A value stored by TexParameteri wins; otherwise the GL default is given, so the map holds just
// what the module has set.
void RecordingContext::GetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
  Texture* texture = BoundTexture(target);
  if (!texture || !params) return;
  auto it = texture->parameters.find(pname);
  params[0] = it == texture->parameters.end() ? DefaultTextureParameter(pname) : it->second;
}

void RecordingContext::GetTexParameterfv(GLenum target, GLenum pname, GLfloat* params) {
  GLint value = 0;
  // Checked before the integer version is called: with no texture bound that version writes
  // nothing, and the initial 0 would otherwise be passed on as an answer.
  if (!params || !BoundTexture(target)) return;
  GetTexParameteriv(target, pname, &value);
  params[0] = static_cast<GLfloat>(value);
}

void RecordingContext::GetVertexAttribiv(GLuint index, GLenum pname, GLint* params) {
  if (index >= kVertexAttribs || !params) return;
  const VertexAttrib& a = attribs_[index];
  switch (pname) {
    case GL_VERTEX_ATTRIB_ARRAY_ENABLED:
      params[0] = a.enabled ? GL_TRUE : GL_FALSE;
      break;
    case GL_VERTEX_ATTRIB_ARRAY_SIZE:
      params[0] = a.size;
      break;
    case GL_VERTEX_ATTRIB_ARRAY_TYPE:
      params[0] = static_cast<GLint>(a.type);
      break;
    case GL_VERTEX_ATTRIB_ARRAY_NORMALIZED:
      params[0] = a.normalized ? GL_TRUE : GL_FALSE;
      break;
    case GL_VERTEX_ATTRIB_ARRAY_STRIDE:
      params[0] = a.stride;
      break;
    case GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING:
      params[0] = static_cast<GLint>(a.buffer);
      break;
    case GL_CURRENT_VERTEX_ATTRIB:
      // Needs room for four values. The cast drops the fraction, so 0.75 reads as 0;
      // GetVertexAttribfv gives the exact numbers.
      for (size_t i = 0; i < 4; ++i) params[i] = static_cast<GLint>(a.current[i]);
      break;
    default:
      break;
  }
}

void RecordingContext::GetVertexAttribfv(GLuint index, GLenum pname, GLfloat* params) {
  if (index >= kVertexAttribs || !params) return;
  // Must be handled before the integer route, which would write four values into the single
  // `value` below as well as lose the fractions.
  if (pname == GL_CURRENT_VERTEX_ATTRIB) {
    std::copy(attribs_[index].current.begin(), attribs_[index].current.end(), params);
    return;
  }
  // Starts at 0, so a name that GetVertexAttribiv does not know reads as 0 here, while that method
  // leaves its own params alone.
  GLint value = 0;
  GetVertexAttribiv(index, pname, &value);
  params[0] = static_cast<GLfloat>(value);
}

void RecordingContext::GetVertexAttribPointerv(GLuint index, GLenum pname, void** pointer) {
  if (index >= kVertexAttribs || !pointer || pname != GL_VERTEX_ATTRIB_ARRAY_POINTER) return;
  *pointer = const_cast<void*>(attribs_[index].pointer);
}

// As in GL, a name that was generated but not yet bound is not an object, so this gives GL_FALSE
// until the first BindBuffer. The framebuffer, renderbuffer and texture checks behave alike.
GLboolean RecordingContext::IsBuffer(GLuint buffer) {
  return shared_->buffers.Find(buffer) ? GL_TRUE : GL_FALSE;
}
GLboolean RecordingContext::IsEnabled(GLenum cap) {
  return enabled_.count(cap) ? GL_TRUE : GL_FALSE;
}
GLboolean RecordingContext::IsFramebuffer(GLuint framebuffer) {
  return framebuffers_.Find(framebuffer) ? GL_TRUE : GL_FALSE;
}
GLboolean RecordingContext::IsRenderbuffer(GLuint renderbuffer) {
  return shared_->renderbuffers.Find(renderbuffer) ? GL_TRUE : GL_FALSE;
}
GLboolean RecordingContext::IsTexture(GLuint texture) {
  return shared_->textures.Find(texture) ? GL_TRUE : GL_FALSE;
}

// Zero, negative and NaN widths all fail the comparison and leave the old width in place.
void RecordingContext::LineWidth(GLfloat width) {
  if (width > 0.f) line_width_ = width;
}

void RecordingContext::PixelStorei(GLenum pname, GLint param) {
  // This also protects ReadPixels, which divides by pack_alignment_: it can hold nothing but 1, 2,
  // 4 or 8.
  if (param != 1 && param != 2 && param != 4 && param != 8) return;  // GL refuses these
  if (pname == GL_PACK_ALIGNMENT) pack_alignment_ = param;
  if (pname == GL_UNPACK_ALIGNMENT) unpack_alignment_ = param;
}

void RecordingContext::ReadPixels(GLint /*x*/, GLint /*y*/, GLsizei width, GLsizei height,
                                  GLenum format, GLenum type, void* pixels) {
  const int bytes = BytesPerPixel(format, type);
  // For an unsupported format or an empty area the caller's memory is left as it was. The check
  // for a positive height also keeps height - 1 below from going negative.
  if (!pixels || bytes == 0 || width <= 0 || height <= 0) return;
  // Nothing was drawn: every pixel reads as zero. Rows are padded to the pack alignment.
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(bytes);
  // Rounds the row up to a multiple of the alignment. Three RGB pixels take 9 bytes; with
  // alignment 4, (9 + 3) / 4 * 4 gives a stride of 12.
  const size_t stride = (row + static_cast<size_t>(pack_alignment_) - 1) /
                        static_cast<size_t>(pack_alignment_) * static_cast<size_t>(pack_alignment_);
  // The last row is counted without padding, because GL does not require the caller's buffer to
  // include it. Two rows of the 9-byte example clear 12 + 9 = 21 bytes, not 24.
  std::memset(pixels, 0, stride * static_cast<size_t>(height - 1) + row);
}

// Acts on the bound renderbuffer and allocates no storage; the three values exist to be read back
// by GetRenderbufferParameteriv.
void RecordingContext::RenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width,
                                           GLsizei height) {
  Renderbuffer* bound =
      target == GL_RENDERBUFFER ? shared_->renderbuffers.Find(renderbuffer_) : nullptr;
  if (!bound) return;
  bound->width = width;
  bound->height = height;
  bound->internal_format = internalformat;
}

void RecordingContext::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  // A negative size is refused as a whole, so the position does not change either.
  if (width >= 0 && height >= 0) scissor_ = {x, y, width, height};
}

void RecordingContext::TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                  GLsizei height, GLint /*border*/, GLenum /*format*/,
                                  GLenum /*type*/, const void* /*pixels*/) {
  Texture* texture = BoundTexture(target);
  // BoundTexture accepts GL_TEXTURE_CUBE_MAP for parameter calls, but an image has to name one
  // face, so that target is refused here. The six faces write to the same fields, and the last one
  // specified remains.
  if (!texture || level != 0 || target == GL_TEXTURE_CUBE_MAP) return;
  texture->width = width;
  texture->height = height;
  texture->internal_format = internalformat;
}

// Stores name and value unchecked. The other three TexParameter methods end here, so this is the
// one place that writes the map.
void RecordingContext::TexParameteri(GLenum target, GLenum pname, GLint param) {
  if (Texture* texture = BoundTexture(target)) texture->parameters[pname] = param;
}

void RecordingContext::TexParameteriv(GLenum target, GLenum pname, const GLint* params) {
  if (params) TexParameteri(target, pname, params[0]);
}

void RecordingContext::TexParameterf(GLenum target, GLenum pname, GLfloat param) {
  // The enum values used as parameters are small enough for a float to hold exactly, so the cast
  // restores the same number.
  TexParameteri(target, pname, static_cast<GLint>(param));
}

void RecordingContext::TexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
  if (params) TexParameterf(target, pname, params[0]);
}

// `values` must hold `count` elements, and count must not exceed 4, the size of the array it is
// copied into.
void RecordingContext::SetVertexAttrib(GLuint index, const GLfloat* values, int count) {
  if (index >= kVertexAttribs || !values) return;
  // Components that are not given take GL's defaults: VertexAttrib2f(i, 5, 6) stores {5, 6, 0, 1}.
  // Starting afresh also stops z and w of an earlier call from surviving.
  std::array<GLfloat, 4> current = {0.f, 0.f, 0.f, 1.f};
  std::copy(values, values + count, current.begin());
  attribs_[index].current = current;
}

// Passing the address of the parameter works because SetVertexAttrib copies the value before it
// returns.
void RecordingContext::VertexAttrib1f(GLuint indx, GLfloat x) { SetVertexAttrib(indx, &x, 1); }
void RecordingContext::VertexAttrib1fv(GLuint indx, const GLfloat* values) {
  SetVertexAttrib(indx, values, 1);
}
void RecordingContext::VertexAttrib2f(GLuint indx, GLfloat x, GLfloat y) {
  const GLfloat v[] = {x, y};
  SetVertexAttrib(indx, v, 2);
}
void RecordingContext::VertexAttrib2fv(GLuint indx, const GLfloat* values) {
  SetVertexAttrib(indx, values, 2);
}
void RecordingContext::VertexAttrib3f(GLuint indx, GLfloat x, GLfloat y, GLfloat z) {
  const GLfloat v[] = {x, y, z};
  SetVertexAttrib(indx, v, 3);
}
void RecordingContext::VertexAttrib3fv(GLuint indx, const GLfloat* values) {
  SetVertexAttrib(indx, values, 3);
}
void RecordingContext::VertexAttrib4f(GLuint indx, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  const GLfloat v[] = {x, y, z, w};
  SetVertexAttrib(indx, v, 4);
}
void RecordingContext::VertexAttrib4fv(GLuint indx, const GLfloat* values) {
  SetVertexAttrib(indx, values, 4);
}

void RecordingContext::VertexAttribPointer(GLuint indx, GLint size, GLenum type,
                                           GLboolean normalized, GLsizei stride, const void* ptr) {
  // A bad argument rejects the whole call, so an attribute does not end up with a mix of old and
  // new settings.
  if (indx >= kVertexAttribs || size < 1 || size > 4 || stride < 0) return;
  VertexAttrib& a = attribs_[indx];
  a.size = size;
  a.type = type;
  a.normalized = normalized != GL_FALSE;
  a.stride = stride;
  a.pointer = ptr;
  // Captured now, as in GL: binding another array buffer later does not change this attribute.
  // With a buffer bound, `ptr` is an offset into it; with 0 it is a client address. It is stored
  // and not read through.
  a.buffer = array_buffer_;
}

void RecordingContext::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (width < 0 || height < 0) return;
  // The size is clamped as GL does, the position is not: a 10000 by 600 request is stored, and
  // read back, as 8192 by 600.
  viewport_ = {x, y, std::min<GLsizei>(width, kMaxSize), std::min<GLsizei>(height, kMaxSize)};
}

}  // namespace wfhost
