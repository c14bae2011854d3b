// The shader texts. Every line but the last is filled with spaces to the same width and ends
// with a newline, so the sizes are fixed: 260 and 841 characters.
#include "render/shader_sources.h"

namespace corvale {

// Passes the position through and hands the texture coordinate to the fragment shader.
const char kVertexShaderSource[] =
    "varying vec2 v_texCoord;            \n"
    "attribute vec4 a_position;          \n"
    "attribute vec2 a_texCoord;          \n"
    "void main()                         \n"
    "{                                   \n"
    "    v_texCoord = a_texCoord;        \n"
    "    gl_Position = a_position;       \n"
    "}";

// Samples the three planes and converts with color_matrix (BT.601 limited range).
const char kFragmentShaderSource[] =
    "precision mediump float;                                   \n"
    "varying vec2 v_texCoord;                                   \n"
    "uniform sampler2D y_texture;                               \n"
    "uniform sampler2D u_texture;                               \n"
    "uniform sampler2D v_texture;                               \n"
    "uniform mat3 color_matrix;                                 \n"
    "void main()                                                \n"
    "{                                                          \n"
    "  vec3 yuv;                                                \n"
    "  yuv.x = texture2D(y_texture, v_texCoord).r;              \n"
    "  yuv.y = texture2D(u_texture, v_texCoord).r;              \n"
    "  yuv.z = texture2D(v_texture, v_texCoord).r;              \n"
    "  vec3 rgb = color_matrix * (yuv - vec3(0.0625, 0.5, 0.5));\n"
    "  gl_FragColor = vec4(rgb, 1.0);                           \n"
    "}";

static_assert(sizeof(kVertexShaderSource) == 260 + 1, "vertex shader is 260 characters");
static_assert(sizeof(kFragmentShaderSource) == 841 + 1, "fragment shader is 841 characters");

}  // namespace corvale
