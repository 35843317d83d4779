// Anchor layout: point and stretch anchors, pivots, nesting, scale, canvas scaling.
#include "UiFixture.h"

namespace yishou::ui {
namespace {

// Each edge is compared on its own with a tolerance of 1e-3, so a failure names the edge that is
// off and float rounding does not count.
void ExpectRect(const Rect& r, glm::vec2 min, glm::vec2 max, const char* what) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-3) << what;
  EXPECT_NEAR(r.max.x, max.x, 1e-3) << what;
  EXPECT_NEAR(r.max.y, max.y, 1e-3) << what;
}

using Layout = UiFixture;

TEST_F(Layout, PointAndStretchAnchorsWithPivots) {
  // The centre anchor lies at (640, 360); adding (10, 20) puts the pivot at (650, 380), and half
  // the size on each side gives x 600..700, y 355..405. On screen y flips: 720 - 405 = 315 and 720
  // - 355 = 365.
  GameObject* centre = Box("Centre", canvasGo, {10, 20}, {100, 50});
  ExpectRect(Rt(centre)->CanvasRect(), {600, 355}, {700, 405}, "centre anchor, centre pivot");
  ExpectRect(Rt(centre)->ScreenRect(), {600, 315}, {700, 365}, "same on screen (y down)");

  GameObject* topLeft = GameObject::Create("TopLeft", canvasGo);
  // The anchor is canvas point (0, 720), so the top-left pivot lands on (20, 690) and the box
  // grows right and down from there.
  Rt(topLeft)->Place({0, 1}, {20, -30}, {200, 100}, {0, 1});
  ExpectRect(Rt(topLeft)->CanvasRect(), {20, 590}, {220, 690}, "top-left anchor and pivot");

  GameObject* stretch = GameObject::Create("Stretch", canvasGo);
  Rt(stretch)->Stretch({10, 20, 30, 40});  // left, bottom, right, top
  ExpectRect(Rt(stretch)->CanvasRect(), {10, 20}, {1250, 680}, "stretch with margins");

  GameObject* band = GameObject::Create("Band", canvasGo);
  auto* rt = Rt(band);
  rt->SetAnchors({0, 0}, {1, 0});  // stretched along the bottom edge
  rt->pivot = {0.5f, 0};
  // On a stretched axis sizeDelta adds to the anchor span: 1280 - 100 = 1180 wide, centred on 640.
  // The y anchors coincide, so there 80 is the whole height.
  rt->sizeDelta = {-100, 80};
  ExpectRect(rt->CanvasRect(), {50, 0}, {1230, 80}, "horizontal stretch, bottom pivot");
  // rect() is measured from the pivot, so the left edge is half of 1180 to its left.
  EXPECT_NEAR(rt->rect().min.x, -590, 1e-3);
  EXPECT_NEAR(rt->rect().min.y, 0, 1e-3);
}

TEST_F(Layout, NestedRectsAndScaleAboutThePivot) {
  GameObject* panel = Box("Panel", canvasGo, {0, 0}, {400, 200});
  GameObject* child = GameObject::Create("Child", panel);
  // The panel's top-right corner is (840, 460); 10 units in from it the child's own top-right is
  // (830, 450).
  Rt(child)->Place({1, 1}, {-10, -10}, {50, 50}, {1, 1});  // inner top-right corner
  ExpectRect(Rt(child)->CanvasRect(), {780, 400}, {830, 450}, "nested");

  panel->transform().SetLocalScale({2, 2, 1});  // about the panel's centre (640, 360)
  ExpectRect(Rt(panel)->CanvasRect(), {240, 160}, {1040, 560}, "scaled parent");
  // The child's top-right was (190, 90) from the panel's centre; doubled it is (380, 180), hence
  // (1020, 540), and the size becomes 100 x 100.
  ExpectRect(Rt(child)->CanvasRect(), {920, 440}, {1020, 540}, "child follows the parent's scale");

  // Scales multiply: 2 x 0.5 = 1, so the child is 50 x 50 again, hanging from the unmoved corner
  // (1020, 540).
  child->transform().SetLocalScale({0.5f, 0.5f, 1});  // about its own pivot (its top-right)
  ExpectRect(Rt(child)->CanvasRect(), {970, 490}, {1020, 540}, "own scale about its pivot");

  GameObject* grand = GameObject::Create("Grand", child);
  Rt(grand)->Stretch();
  ExpectRect(Rt(grand)->CanvasRect(), Rt(child)->CanvasRect().min, Rt(child)->CanvasRect().max, "stretch inside");
}

TEST_F(Layout, ScaleWithScreenSize) {
  // At 1280 x 1440 the width ratio is 1 and the height ratio 2. Match 0 takes the width's, 1 the
  // height's, and 0.5 their geometric mean, the square root of 2, not the average 1.5.
  struct Case {
    glm::vec2 screen;
    float match, want;
  } cases[] = {
      {{1280, 720}, 0.5f, 1},    {{2560, 1440}, 0.5f, 2},       {{640, 360}, 0, 0.5f},
      {{1280, 1440}, 0, 1},      {{1280, 1440}, 1, 2},          {{1280, 1440}, 0.5f, 1.41421356f},
  };
  for (const Case& c : cases) {
    UiSystem::SetScreenSize(c.screen);
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.want, 1e-4) << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
  UiSystem::SetScreenSize({2560, 1440});
  canvas->matchWidthOrHeight = 0.5f;
  GameObject* b = Box("B", canvasGo, {0, 0}, {100, 50});
  ExpectRect(Rt(b)->ScreenRect(), {1180, 670}, {1380, 770}, "doubled on a doubled screen");
}

TEST_F(Layout, ScreenPointToLocalPoint) {
  GameObject* b = Box("B", canvasGo, {100, 0}, {200, 100});
  glm::vec2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(Rt(b), {740, 360}, local));
  EXPECT_NEAR(local.x, 0, 1e-4);  // the pivot
  EXPECT_NEAR(local.y, 0, 1e-4);
  // This point is the box's top-right corner, 100 right of and 50 above the pivot at screen (740,
  // 360).
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(Rt(b), {840, 310}, local));
  EXPECT_NEAR(local.x, 100, 1e-4);
  EXPECT_NEAR(local.y, 50, 1e-4);  // up on the canvas is down on the screen
  // Both probes sit one pixel off an edge (the box covers x 640..840, y 310..410), so the test
  // does not depend on whether the edge itself counts as inside.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(Rt(b), {839, 311}));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(Rt(b), {639, 360}));
  // With no width, many local points share one screen point, so the mapping has no inverse and the
  // call must report failure.
  b->transform().SetLocalScale({0, 1, 1});
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(Rt(b), {740, 360}, local));
}

// The player's interface scale on a canvas that needs the whole reference
// area: it grows only as far as the window leaves room for that area, and
// gives way (below 1 too) in a window too small or too narrow for it.
TEST_F(Layout, AMinimumSizeLimitsTheInterfaceScale) {
  struct Case {
    glm::vec2 screen;
    float asked;
    glm::vec2 minimum;
    float units;  // canvas height in units
  } cases[] = {
      {{1280, 720}, 1.5f, {0, 0}, 480},         // no limit: the scale as asked
      {{1280, 720}, 1.5f, {1280, 720}, 720},    // no room to grow
      {{1280, 720}, 0.75f, {1280, 720}, 960},   // smaller is always room enough
      {{2560, 1440}, 1.5f, {1280, 720}, 720},   // the screen's matching still applies
      {{1024, 600}, 1.5f, {1280, 720}, 750},    // a small window: the width decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " at " << c.asked);
    UiSystem::SetScreenSize(c.screen);
    Canvas::interfaceScale = c.asked;
    canvas->minimumSize = c.minimum;
    EXPECT_NEAR(canvas->size().y, c.units, 0.5f);
    if (c.minimum.x > 0) {
      EXPECT_GE(canvas->size().x, c.minimum.x - 0.5f);
      EXPECT_GE(canvas->size().y, c.minimum.y - 0.5f);
    }
  }
  Canvas::interfaceScale = 1;
}

}  // namespace
}  // namespace yishou::ui
