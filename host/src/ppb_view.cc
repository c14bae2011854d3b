// "PPB_View;1.0", "PPB_View;1.1", "PPB_View;1.2". Accepted from any thread.
#include <optional>

#include "host_impl.h"
#include "interfaces.h"
#include "ppapi/c/ppb_view.h"

namespace wfhost {
namespace {

// Gives a copy of the view's state, so a member works on one snapshot and keeps no pointer into
// the host's tables. An empty result stands for a missing host as well as for a resource that is
// not a view, and the members below treat both alike.
std::optional<ViewState> Find(PP_Resource resource) {
  HostImpl* host = CurrentHostImpl();
  if (!host) return std::nullopt;
  return host->resources().ViewOf(resource);
}

PP_Bool ToBool(bool b) { return b ? PP_TRUE : PP_FALSE; }

PP_Bool IsView(PP_Resource resource) { return ToBool(Find(resource).has_value()); }

PP_Bool GetRect(PP_Resource resource, PP_Rect* rect) {
  std::optional<ViewState> view = Find(resource);
  // On failure the caller's rect is left as it was, so it must not be read unless the answer is
  // PP_TRUE.
  if (!view || !rect) return PP_FALSE;
  *rect = view->rect;
  return PP_TRUE;
}

PP_Bool IsFullscreen(PP_Resource resource) {
  std::optional<ViewState> view = Find(resource);
  // The && stops at an empty result before the state is read. PP_FALSE can thus mean either not
  // fullscreen or not a view; IsView tells the two apart.
  return ToBool(view && view->fullscreen);
}

PP_Bool IsVisible(PP_Resource resource) {
  std::optional<ViewState> view = Find(resource);
  return ToBool(view && view->visible);
}

PP_Bool IsPageVisible(PP_Resource resource) {
  std::optional<ViewState> view = Find(resource);
  return ToBool(view && view->page_visible);
}

PP_Bool GetClipRect(PP_Resource resource, PP_Rect* clip) {
  std::optional<ViewState> view = Find(resource);
  if (!view || !clip) return PP_FALSE;
  *clip = view->clip;
  return PP_TRUE;
}

float GetDeviceScale(PP_Resource resource) {
  std::optional<ViewState> view = Find(resource);
  // A scale of 0 marks a resource without a view, so a caller that divides by the scale has to
  // check for it.
  return view ? view->device_scale : 0.0f;
}

float GetCSSScale(PP_Resource resource) {
  std::optional<ViewState> view = Find(resource);
  return view ? view->css_scale : 0.0f;
}

PP_Bool GetScrollOffset(PP_Resource resource, PP_Point* offset) {
  std::optional<ViewState> view = Find(resource);
  if (!view || !offset) return PP_FALSE;
  *offset = view->scroll_offset;
  return PP_TRUE;
}

// Each later table repeats the members of the one before in the same order and appends its own:
// 1.1 adds the two scales to the six members here, and 1.2 adds GetScrollOffset. The slots are
// filled by position.
const PPB_View_1_0 kView10 = {&IsView,    &GetRect,       &IsFullscreen,
                              &IsVisible, &IsPageVisible, &GetClipRect};
const PPB_View_1_1 kView11 = {&IsView,        &GetRect,     &IsFullscreen,   &IsVisible,
                              &IsPageVisible, &GetClipRect, &GetDeviceScale, &GetCSSScale};
const PPB_View_1_2 kView12 = {&IsView,         &GetRect,       &IsFullscreen,
                              &IsVisible,      &IsPageVisible, &GetClipRect,
                              &GetDeviceScale, &GetCSSScale,   &GetScrollOffset};

}  // namespace

const void* ViewInterface10() { return &kView10; }
const void* ViewInterface11() { return &kView11; }
const void* ViewInterface12() { return &kView12; }

}  // namespace wfhost
