// Integer size value. A negative width or height from the host counts as 0.
#ifndef WF_PPAPI_CPP_SIZE_H_
#define WF_PPAPI_CPP_SIZE_H_

#include "ppapi/c/pp_types.h"

namespace pp {

// Writes to size_ start from zero and go through the clamping setters, so neither side is ever
// negative: Size(-5, 7) holds 0 by 7.
class Size {
 public:
  Size() : size_{0, 0} {}
  Size(int32_t width, int32_t height) : size_{0, 0} {
    set_width(width);
    set_height(height);
  }
  // Delegates to the two-argument constructor so that host values are clamped as well.
  Size(const PP_Size& size) : Size(size.width, size.height) {}  // NOLINT: implicit

  int32_t width() const { return size_.width; }
  int32_t height() const { return size_.height; }
  void set_width(int32_t width) { size_.width = width < 0 ? 0 : width; }
  void set_height(int32_t height) { size_.height = height < 0 ? 0 : height; }

  // One zero side is enough, so 0 by 7 is empty although its height is kept.
  bool IsEmpty() const { return width() == 0 || height() == 0; }
  const PP_Size& pp_size() const { return size_; }

  bool operator==(const Size& other) const {
    return width() == other.width() && height() == other.height();
  }
  bool operator!=(const Size& other) const { return !(*this == other); }

 private:
  PP_Size size_;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_SIZE_H_
