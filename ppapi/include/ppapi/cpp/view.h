// pp::View: the element's view resource as DidChangeView gives it. Every getter tries
// "PPB_View;1.2", then 1.1, then 1.0. Main thread.
#ifndef WF_PPAPI_CPP_VIEW_H_
#define WF_PPAPI_CPP_VIEW_H_

#include "ppapi/cpp/point.h"
#include "ppapi/cpp/rect.h"
#include "ppapi/cpp/resource.h"

namespace pp {

class View : public Resource {
 public:
  View() = default;
  // Adds a reference to the host's view resource.
  explicit View(PP_Resource view_resource) : Resource(view_resource) {}

  // Position in the viewport and full size of the element; empty when the call fails.
  Rect GetRect() const;
  // Visible part, relative to the element; empty when the call fails.
  Rect GetClipRect() const;
  bool IsFullscreen() const;   // false by default
  bool IsVisible() const;      // false by default
  bool IsPageVisible() const;  // true by default
  // Device pixels per DIP; 1.0 with only View 1.0 (or none). The host's 0.0 for an invalid
  // view is passed through.
  float GetDeviceScale() const;
  // DIPs per CSS pixel; defaults as GetDeviceScale.
  float GetCSSScale() const;
  // Needs View 1.2, else (0,0).
  Point GetScrollOffset() const;
};

}  // namespace pp

#endif  // WF_PPAPI_CPP_VIEW_H_
