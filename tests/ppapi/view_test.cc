// pp::View over the three View versions, and the geometry values.
#include <string>

#include <gtest/gtest.h>

#include "ppapi/cpp/point.h"
#include "ppapi/cpp/rect.h"
#include "ppapi/cpp/view.h"
#include "wrapper_test.h"

namespace wf_test {
namespace {

using ViewTest = WrapperTest;

TEST_F(ViewTest, EachGetterUsesTheNewestVersionOffered) {
  struct Case {
    const char* newest;  // the newest View version offered; older ones stay offered
    float scale;
    pp::Point scroll;
  };
  const Case cases[] = {
      {"PPB_View;1.2", 1.5f, pp::Point(3, 4)},
      {"PPB_View;1.1", 1.5f, pp::Point()},  // no scroll offset before 1.2
      {"PPB_View;1.0", 1.0f, pp::Point()},  // no scales before 1.1
  };
  const char* versions[] = {"PPB_View;1.2", "PPB_View;1.1", "PPB_View;1.0"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newest);
    bool offer = false;
    for (const char* version : versions) {
      // Once the newest version is met, offer stays true for the older ones after it. For
      // "PPB_View;1.1" this withholds 1.2 and restores 1.1 and 1.0.
      offer = offer || std::string(version) == c.newest;
      if (offer) {
        host_.RestoreInterface(version);
      } else {
        host_.WithholdInterface(version);
      }
    }
    // Each case needs a module of its own, because interface answers are kept for a module's
    // lifetime.
    StartModule();
    pp::View view(NewView({{5, 6}, {640, 480}}, {{0, 10}, {640, 470}}, 1.5f, 1.5f, {3, 4}));
    EXPECT_EQ(view.GetRect(), pp::Rect(5, 6, 640, 480));
    EXPECT_EQ(view.GetClipRect(), pp::Rect(0, 10, 640, 470));
    EXPECT_TRUE(view.IsVisible());
    // Fullscreen true and page-visible false are the opposites of the wrapper's fallbacks, so
    // these answers must have come from the host.
    EXPECT_TRUE(view.IsFullscreen());
    EXPECT_FALSE(view.IsPageVisible());
    EXPECT_EQ(view.GetDeviceScale(), c.scale);
    EXPECT_EQ(view.GetCSSScale(), c.scale);
    EXPECT_EQ(view.GetScrollOffset(), c.scroll);
    StopModule();
  }
}

TEST_F(ViewTest, DefaultsWithoutAnyViewInterface) {
  host_.WithholdInterface("PPB_View;1.0");
  host_.WithholdInterface("PPB_View;1.1");
  host_.WithholdInterface("PPB_View;1.2");
  StartModule();
  // The host's view differs from the expected defaults in position, size, scale and scroll, so a
  // value leaking through would fail the checks below.
  pp::View view(NewView({{5, 6}, {640, 480}}, {{0, 0}, {1, 1}}, 2.0f, 2.0f, {3, 4}));
  EXPECT_EQ(view.GetRect(), pp::Rect());
  EXPECT_EQ(view.GetClipRect(), pp::Rect());
  EXPECT_FALSE(view.IsVisible());
  EXPECT_FALSE(view.IsFullscreen());
  EXPECT_TRUE(view.IsPageVisible());
  EXPECT_EQ(view.GetDeviceScale(), 1.0f);
  EXPECT_EQ(view.GetCSSScale(), 1.0f);
  EXPECT_EQ(view.GetScrollOffset(), pp::Point());
}

TEST_F(ViewTest, AnInvalidViewGivesEmptyRectsAndTheHostsZeroScale) {
  StartModule();
  // The View interfaces are offered here, so the calls do reach the host, and the zero scale is
  // its answer for a wrong resource rather than the wrapper's 1.0 fallback.
  pp::View view(knobs_.CreateResource());  // not a view
  EXPECT_EQ(view.GetRect(), pp::Rect());
  EXPECT_EQ(view.GetClipRect(), pp::Rect());
  EXPECT_EQ(view.GetDeviceScale(), 0.0f);  // passed through, not replaced by 1.0
}

TEST_F(ViewTest, NegativeSizesFromTheHostCountAsZero) {
  StartModule();
  pp::View view(NewView({{-5, -6}, {-640, 480}}, {{0, 0}, {10, -1}}, 1.0f, 1.0f, {0, 0}));
  // Only sizes are clamped: the width -640 becomes 0, while the negative origin (-5, -6) and the
  // height 480 pass unchanged.
  EXPECT_EQ(view.GetRect(), pp::Rect(-5, -6, 0, 480));
  EXPECT_EQ(view.GetClipRect(), pp::Rect(0, 0, 10, 0));
  // One zero side is enough: the clip is 10 wide and, after clamping -1, 0 high.
  EXPECT_TRUE(view.GetClipRect().IsEmpty());
}

TEST_F(ViewTest, ViewHoldsOneReference) {
  StartModule();
  const PP_Resource resource = NewView({{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}, 1.0f, 1.0f, {0, 0});
  {
    pp::View view(resource);
    pp::View copy(view);
    // Three holders: the creation reference, view and copy. The last two go with the scope, which
    // leaves 1.
    EXPECT_EQ(knobs_.ResourceRefCount(resource), 3);
  }
  EXPECT_EQ(knobs_.ResourceRefCount(resource), 1);
}

}  // namespace
}  // namespace wf_test
