// PlaneTextures: the three single-channel textures of one stream's planes (Y, U, V), each on
// a texture unit of its own.
//
// The unit rule, here and nowhere else: each texture is bound to its unit when it is made and
// stays bound. Uploads select the unit (Select) and draws name it to the samplers (Unit);
// neither binds a texture. So a stream's three units are its own: local 0-2, remote 3-5.
//
// Lifetime: one create (Create) and one destroy (Delete), with the renderer's 3D context
// current. When that context ends the textures end with it, and Forget drops their names
// without a GL call: they mean nothing (or another texture) in the next context.
//
// Main thread.
#ifndef WF_PLUGIN_RENDER_PLANE_TEXTURES_H_
#define WF_PLUGIN_RENDER_PLANE_TEXTURES_H_

#include <cstdint>

#include "ppapi/c/ppb_opengles2.h"

namespace corvale {

class PlaneTextures {
 public:
  // Units firstUnit (Y), firstUnit + 1 (U) and firstUnit + 2 (V).
  explicit PlaneTextures(int32_t firstUnit) : firstUnit_(firstUnit) {}
  PlaneTextures(const PlaneTextures&) = delete;
  PlaneTextures& operator=(const PlaneTextures&) = delete;

  bool exist() const { return names_[0] != 0; }

  // Deletes the textures there are, then makes Y of width x height and U and V of the integer
  // halves, with no data.
  void Create(int32_t width, int32_t height);
  // Deletes each texture there is, Y, U, then V.
  void Delete();
  // Their context ended: the names are dropped, nothing is deleted.
  void Forget();

  // Makes the plane's unit active: uploads to GL_TEXTURE_2D reach the plane's texture.
  void Select(int plane) const;
  // The plane's unit, for its sampler.
  int32_t Unit(int plane) const { return firstUnit_ + plane; }

  // The names by plane, for tests.
  GLuint name(int plane) const { return names_[plane]; }

 private:
  static GLuint CreatePlaneTexture(int32_t width, int32_t height, int32_t textureUnit);

  const int32_t firstUnit_;
  GLuint names_[3] = {0, 0, 0};  // Y, U, V; 0: none
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_PLANE_TEXTURES_H_
