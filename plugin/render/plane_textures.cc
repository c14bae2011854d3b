#include "render/plane_textures.h"

#include "ppapi/gles2/gles2.h"

namespace corvale {

void PlaneTextures::Create(int32_t width, int32_t height) {
  Delete();
  names_[0] = CreatePlaneTexture(width, height, Unit(0));
  names_[1] = CreatePlaneTexture(width / 2, height / 2, Unit(1));
  names_[2] = CreatePlaneTexture(width / 2, height / 2, Unit(2));
}

void PlaneTextures::Delete() {
  for (GLuint& name : names_) {
    if (name != 0) {
      glDeleteTextures(1, &name);
      name = 0;
    }
  }
}

void PlaneTextures::Forget() {
  for (GLuint& name : names_) {
    name = 0;
  }
}

void PlaneTextures::Select(int plane) const {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(Unit(plane)));
}

GLuint PlaneTextures::CreatePlaneTexture(int32_t width, int32_t height, int32_t textureUnit) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(textureUnit));
  glBindTexture(GL_TEXTURE_2D, texture);  // for good: the unit rule
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP_TO_EDGE));
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
               nullptr);
  return texture;
}

}  // namespace corvale
