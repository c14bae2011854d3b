// BT.601 limited-range (video range) YCbCr to RGB: 255/219 on luma, 255/224 on chroma. Nine
// values for the fragment shader's color_matrix, column-major (passed with transpose false);
// the shader subtracts (0.0625, 0.5, 0.5) from (Y, U, V) first. As rows:
//   R = 1.1643828 (Y - 0.0625)                          + 1.5960274 (V - 0.5)
//   G = 1.1643828 (Y - 0.0625) - 0.39176172 (U - 0.5) - 0.81296873 (V - 0.5)
//   B = 1.1643828 (Y - 0.0625) + 2.0172343  (U - 0.5)
#ifndef WF_PLUGIN_RENDER_COLOR_MATRIX_H_
#define WF_PLUGIN_RENDER_COLOR_MATRIX_H_

namespace corvale {

constexpr float kBt601LimitedRangeMatrix[9] = {
    1.1643828f, 1.1643828f,   1.1643828f,  // column for Y
    0.0f,       -0.39176172f, 2.0172343f,  // column for U
    1.5960274f, -0.81296873f, 0.0f,        // column for V
};

}  // namespace corvale

#endif  // WF_PLUGIN_RENDER_COLOR_MATRIX_H_
