/*
 * Reads the properties of a view resource through the browser's View interfaces. Getters whose
 * slot exists since 1.0 go through WithNewestView(), which tries 1.2, 1.1 and 1.0 in turn; newer
 * getters list the versions they can use themselves. Each getter has a fixed fallback for a
 * browser that lacks a suitable version.
 */
#include "ppapi/cpp/view.h"

#include "ppapi/c/ppb_view.h"
#include "ppapi/cpp/interface_cache.h"
#include "ppapi/cpp/pp_bool.h"

namespace pp {
namespace {

// Every version appends slots, so each getter picks the newest version that has its slot.
template <typename Result, typename Call>
Result WithNewestView(Call call, Result fallback) {
  // Call is a generic lambda, compiled once for each of the three table types, so it may only use
  // slots that all of them have.
  if (const auto* v12 = get_interface<PPB_View_1_2>()) {
    return call(v12);
  }
  if (const auto* v11 = get_interface<PPB_View_1_1>()) {
    return call(v11);
  }
  if (const auto* v10 = get_interface<PPB_View_1_0>()) {
    return call(v10);
  }
  return fallback;
}

}  // namespace

// An empty Rect means either that no interface was found or that the browser refused the query.
Rect View::GetRect() const {
  return WithNewestView(
      [this](const auto* views) {
        PP_Rect rect = {{0, 0}, {0, 0}};
        return PPBoolToBool(views->GetRect(pp_resource(), &rect)) ? Rect(rect) : Rect();
      },
      Rect());
}

Rect View::GetClipRect() const {
  return WithNewestView(
      [this](const auto* views) {
        PP_Rect clip = {{0, 0}, {0, 0}};
        return PPBoolToBool(views->GetClipRect(pp_resource(), &clip)) ? Rect(clip) : Rect();
      },
      Rect());
}

bool View::IsFullscreen() const {
  return WithNewestView(
      [this](const auto* views) { return PPBoolToBool(views->IsFullscreen(pp_resource())); },
      false);
}

bool View::IsVisible() const {
  return WithNewestView(
      [this](const auto* views) { return PPBoolToBool(views->IsVisible(pp_resource())); }, false);
}

// Falls back to true, unlike IsVisible(): with no interface to ask, the page counts as shown.
bool View::IsPageVisible() const {
  return WithNewestView(
      [this](const auto* views) { return PPBoolToBool(views->IsPageVisible(pp_resource())); },
      true);
}

// Cannot use WithNewestView(), since the 1.0 table has no scale slot and the lambda would not
// compile for it. The fallback 1.0 means no scaling.
float View::GetDeviceScale() const {
  if (const auto* v12 = get_interface<PPB_View_1_2>()) {
    return v12->GetDeviceScale(pp_resource());
  }
  if (const auto* v11 = get_interface<PPB_View_1_1>()) {
    return v11->GetDeviceScale(pp_resource());
  }
  return 1.0f;
}

float View::GetCSSScale() const {
  if (const auto* v12 = get_interface<PPB_View_1_2>()) {
    return v12->GetCSSScale(pp_resource());
  }
  if (const auto* v11 = get_interface<PPB_View_1_1>()) {
    return v11->GetCSSScale(pp_resource());
  }
  return 1.0f;
}

// Needs 1.2; on an older browser or a failed query the offset is (0, 0).
Point View::GetScrollOffset() const {
  if (const auto* v12 = get_interface<PPB_View_1_2>()) {
    PP_Point offset = {0, 0};
    if (PPBoolToBool(v12->GetScrollOffset(pp_resource(), &offset))) {
      return Point(offset);
    }
  }
  return Point();
}

}  // namespace pp
