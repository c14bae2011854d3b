// Integer rectangle value: a position and a size. A negative width or height from the host
// counts as 0 (the host's value is clamped, not rejected).
#ifndef WF_PPAPI_CPP_RECT_H_
#define WF_PPAPI_CPP_RECT_H_

#include "ppapi/c/pp_types.h"
#include "ppapi/cpp/point.h"
#include "ppapi/cpp/size.h"

namespace pp {

class Rect {
 public:
  Rect() : rect_{{0, 0}, {0, 0}} {}
  Rect(int32_t x, int32_t y, int32_t width, int32_t height) : rect_{{x, y}, {0, 0}} {
    set_width(width);
    set_height(height);
  }
  explicit Rect(const Size& size) : Rect(0, 0, size.width(), size.height()) {}
  Rect(const Point& origin, const Size& size)
      : Rect(origin.x(), origin.y(), size.width(), size.height()) {}
  Rect(const PP_Rect& rect)  // NOLINT: implicit like the C struct
      : Rect(rect.point.x, rect.point.y, rect.size.width, rect.size.height) {}

  int32_t x() const { return rect_.point.x; }
  int32_t y() const { return rect_.point.y; }
  int32_t width() const { return rect_.size.width; }
  int32_t height() const { return rect_.size.height; }
  Point point() const { return Point(rect_.point); }
  Size size() const { return Size(rect_.size); }

  void set_x(int32_t x) { rect_.point.x = x; }
  void set_y(int32_t y) { rect_.point.y = y; }
  void set_width(int32_t width) { rect_.size.width = width < 0 ? 0 : width; }
  void set_height(int32_t height) { rect_.size.height = height < 0 ? 0 : height; }

  bool IsEmpty() const { return width() == 0 || height() == 0; }
  const PP_Rect& pp_rect() const { return rect_; }

  bool operator==(const Rect& other) const {
    return point() == other.point() && size() == other.size();
  }
  bool operator!=(const Rect& other) const { return !(*this == other); }

 private:
  PP_Rect rect_;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_RECT_H_
