// The YUV-to-RGB program's shader texts, fixed byte for byte: the vertex shader is 260
// characters, the fragment shader 841 (lines filled with spaces to a common width).
#ifndef WF_PLUGIN_RENDER_SHADER_SOURCES_H_
#define WF_PLUGIN_RENDER_SHADER_SOURCES_H_

namespace corvale {

extern const char kVertexShaderSource[];
extern const char kFragmentShaderSource[];

// The pair the renderer compiles: the two above, except where a test substitutes its own.
struct ShaderSources {
  const char* vertex = kVertexShaderSource;
  const char* fragment = kFragmentShaderSource;
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_SHADER_SOURCES_H_
