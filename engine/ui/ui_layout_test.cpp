// Layout of UI trees (anchors, pivots, offsets, canvas scaling, transforms)
// and the geometry of shapes and fills.
#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "engine/ui/image_geometry.h"
#include "engine/ui/ui_system.h"

namespace sd {
namespace {

// Uses EXPECT, so a wrong edge does not hide the other three. A failure reports a line in this
// helper, which is why the table-driven callers add a SCOPED_TRACE naming the case. The default
// tolerance absorbs float rounding only.
void expectRect(const UiRect& r, glm::vec2 min, glm::vec2 max, float tol = 1e-3f) {
  EXPECT_NEAR(r.min.x, min.x, tol);
  EXPECT_NEAR(r.min.y, min.y, tol);
  EXPECT_NEAR(r.max.x, max.x, tol);
  EXPECT_NEAR(r.max.y, max.y, tol);
}

TEST(UiLayout, AnchorsPivotAndOffsetsGiveTheRect) {
  // The parent does not start at the origin, so a layout that forgot to add parent.min would fail.
  // Worked through for the last case: the anchor box is the line (100, 50)-(300, 50), the size is
  // (200, 0) + (0, 30) = (200, 30), the pivot point is (200, 50) + (0, 4) = (200, 54), and
  // subtracting pivot * size = (100, 0) gives the top left (100, 54).
  const UiRect parent{{100, 50}, {300, 150}};  // 200 x 100
  struct Case {
    const char* what;
    glm::vec2 aMin, aMax, pivot, pos, size;
    glm::vec2 min, max;
  } cases[] = {
      {"centred, fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20},
       {180, 90}, {220, 110}},
      {"top-left corner, offset", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 30}, {110, 70},
       {160, 100}},
      {"bottom-right, pivot at its corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {20, 10},
       {275, 135}, {295, 145}},
      {"stretched with an inset of 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20},
       {110, 60}, {290, 140}},
      {"right half, full height", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {200, 50},
       {300, 150}},
      {"stretched across the top, 30 high", {0, 0}, {1, 0}, {0.5f, 0}, {0, 4}, {0, 30},
       {100, 54}, {300, 84}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRect(layoutRect(parent, c.aMin, c.aMax, c.pivot, c.pos, c.size), c.min, c.max);
  }
}

TEST(UiLayout, OffsetsAreAnotherWayToStateTheSameRect) {
  testing::TestEngine te;
  auto& o = te->world().create("R");
  auto& rt = o.addComponent<RectTransform>();
  rt.anchorMin = {0.2f, 0.1f};
  rt.anchorMax = {0.8f, 0.9f};
  rt.pivot = {0.25f, 0.75f};
  // The offsets fix both fields: sizeDelta is their difference, (-16, -20), and anchoredPosition
  // is offsetMin + sizeDelta * pivot = (1, -8). The pivot differs in x and y and is off centre, so
  // swapped axes or a pivot taken from the wrong end would show.
  rt.setOffsets({5, 7}, {-11, -13});
  EXPECT_NEAR(rt.offsetMin().x, 5, 1e-4);
  EXPECT_NEAR(rt.offsetMin().y, 7, 1e-4);
  EXPECT_NEAR(rt.offsetMax().x, -11, 1e-4);
  EXPECT_NEAR(rt.offsetMax().y, -13, 1e-4);
  // Anchor box of a 100x100 parent is (20,10)-(80,90); the offsets inset it.
  expectRect(rt.computeRect({{0, 0}, {100, 100}}), {25, 17}, {69, 77});
}

TEST(UiLayout, CanvasScalerMatchesWidthHeightOrBetween) {
  const glm::vec2 ref(1920, 1080);
  struct Case {
    glm::vec2 screen;
    float match, scale;
  } cases[] = {
      {{1280, 720}, 0.0f, 2.0f / 3.0f}, {{1280, 720}, 1.0f, 2.0f / 3.0f},
      {{1280, 720}, 0.5f, 2.0f / 3.0f}, {{1000, 1000}, 0.0f, 1000.0f / 1920.0f},
      {{1000, 1000}, 1.0f, 1000.0f / 1080.0f},
      // The geometric mean of the two, not their average.
      {{1000, 1000}, 0.5f, 0.69444f}, {{2340, 1080}, 0.8f, 1.04032f},
      {{0, 720}, 0.5f, 1.0f},  // a degenerate screen leaves the UI unscaled
  };
  // 1280x720 has the reference's aspect ratio, so match makes no difference there. For 1000x1000
  // the width ratio is 0.5208 and the height ratio 0.9259; halfway in logarithms is the square
  // root of their product, 0.6944, where a plain average would give 0.7234.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y << " m " << c.match);
    EXPECT_NEAR(CanvasScaler::scaleWithScreenSize(c.screen, ref, c.match), c.scale, 1e-4);
  }
  testing::TestEngine te;
  auto& sc = te->world().create("C").addComponent<CanvasScaler>();
  sc.setMatchWidthOrHeight(3);  // clamped
  EXPECT_EQ(sc.matchWidthOrHeight, 1.0f);
  // In this mode the screen size and the match of 1 set above must be ignored; scaling with the
  // screen would give about 0.926 here.
  sc.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  sc.scaleFactor = 1.5f;
  EXPECT_EQ(sc.scaleFor({1000, 1000}), 1.5f);
}

// A canvas designed for 1920x1080 shown on the headless 1280x720 screen.
struct CanvasFixture : ::testing::Test {
  // Owns the world that canvas and ui point into, so those pointers are good only within one test.
  // GoogleTest builds a new fixture for each test, which therefore starts with just the canvas
  // made in SetUp.
  testing::TestEngine te;
  GameObject* canvas = nullptr;
  UiSystem* ui = nullptr;
  void SetUp() override {
    canvas = &te->world().create("Canvas");
    canvas->addComponent<Canvas>();
    auto& sc = canvas->addComponent<CanvasScaler>();
    // matchWidthOrHeight stays at its default 0, so the width alone decides the scale: 1280 / 1920
    // = 2/3.
    sc.referenceResolution = {1920, 1080};
    ui = &te->service<UiSystem>();
  }
  // Adds no Image, since layout needs only the RectTransform. The fields are merely stored here;
  // screenRect() reflects them after the next buildLayout().
  RectTransform& add(GameObject* parent, const std::string& name, glm::vec2 aMin, glm::vec2 aMax,
                     glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
    auto& o = te->world().create(name, parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = aMin;
    rt.anchorMax = aMax;
    rt.pivot = pivot;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return rt;
  }
};

TEST_F(CanvasFixture, TreesAreLaidOutInCanvasUnitsAndScaledToPixels) {
  // Top-right badge 192x108 reference units = 128x72 pixels at 2/3 scale.
  auto& badge = add(canvas, "Badge", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {192, 108});
  // Inset 15 units inside the badge (10 pixels).
  auto& inner = add(&badge.gameObject(), "Inner", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-30, -30});
  // A plain grouping object stretches over its parent; its child is centred there.
  auto& group = te->world().create("Group", &badge.gameObject());
  // The badge spans (1728, 0)-(1920, 108) in canvas units and the group takes the same rectangle,
  // so the dot is centred on (1824, 54). Its box (1809, 39)-(1839, 69) times 2/3 gives the pixels
  // expected below.
  auto& dot = add(&group, "Dot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {30, 30});
  // Must come before the screenRect() checks, because it stores each element's result in its
  // RectTransform. The five nodes are the canvas, badge, inner, group and dot, so the canvas and
  // an object without a RectTransform both get one.
  UiLayout l = ui->buildLayout();
  ASSERT_EQ(l.nodes.size(), 5u);
  expectRect(badge.screenRect(), {1152, 0}, {1280, 72});
  expectRect(inner.screenRect(), {1162, 10}, {1270, 62});
  expectRect(dot.screenRect(), {1206, 26}, {1226, 46});
  // A node refers to its parent by index into the layout, not by pointer, hence the comparison
  // with the index map.
  EXPECT_EQ(l.find(group)->parent, l.index.at(&badge.gameObject()));
}

TEST_F(CanvasFixture, TransformScaleRotationAndPositionApplyAroundThePivot) {
  // With the default scaleFactor of 1, canvas units equal screen pixels, so the numbers below need
  // no conversion.
  te->world().findByPath("Canvas")->getComponent<CanvasScaler>()->uiScaleMode =
      CanvasScaler::ScaleMode::ConstantPixelSize;
  auto& box = add(canvas, "Box", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {100, 50});
  box.transform().setLocalScale({2, 2, 1});
  auto& child = add(&box.gameObject(), "Child", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {10, 10});
  ui->buildLayout();
  expectRect(box.screenRect(), {100, 100}, {300, 200});  // grown from its top-left pivot
  // Unscaled, the child would start at (110, 110). The parent's scale doubles both its distance
  // from the parent's pivot, 10 to 20, and its size, 10 to 20.
  expectRect(child.screenRect(), {120, 120}, {140, 140});
  // A quarter turn (clockwise on screen) about the pivot at the box's corner.
  box.transform().setLocalScale({1, 1, 1});
  box.transform().setLocalEulerAngles({0, 0, 90});
  box.transform().setLocalPosition({5, 0, 0});  // adds to anchoredPosition
  ui->buildLayout();
  // The pivot has moved to (105, 100). A clockwise quarter turn sends the 100-long side down and
  // the 50-long side to the left, so the bounding box runs from x = 105 - 50 to 105 and from y =
  // 100 to 200.
  expectRect(box.screenRect(), {55, 100}, {105, 200});
}

TEST(ImageGeometry, FillsCoverTheRightPartOfTheShape) {
  const UiRect r{{10, 20}, {110, 70}};  // 100 x 50, centre (60, 45)
  struct Case {
    const char* what;
    ImageShape shape;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float fraction;             // of the whole shape's area
    glm::vec2 bMin, bMax;       // bounding box of the fill (NaN: not checked)
  } cases[] = {
      {"no fill", ImageShape::Rect, FillMethod::None, 0, true, 0.3f, 1, {10, 20}, {110, 70}},
      {"from the left, half", ImageShape::Rect, FillMethod::Horizontal, 0, true, 0.5f, 0.5f,
       {10, 20}, {60, 70}},
      {"from the right, quarter", ImageShape::Rect, FillMethod::Horizontal, 1, true, 0.25f, 0.25f,
       {85, 20}, {110, 70}},
      {"from the bottom, half", ImageShape::Rect, FillMethod::Vertical, 0, true, 0.5f, 0.5f,
       {10, 45}, {110, 70}},
      {"from the top, 0.3", ImageShape::Rect, FillMethod::Vertical, 1, true, 0.3f, 0.3f,
       {10, 20}, {110, 35}},
      {"radial quarter from the bottom, clockwise: the bottom-left quadrant", ImageShape::Rect,
       FillMethod::Radial, 0, true, 0.25f, 0.25f, {10, 45}, {60, 70}},
      {"radial half from the bottom, clockwise: the left half", ImageShape::Rect,
       FillMethod::Radial, 0, true, 0.5f, 0.5f, {10, 20}, {60, 70}},
      {"radial half from the bottom, anticlockwise: the right half", ImageShape::Rect,
       FillMethod::Radial, 0, false, 0.5f, 0.5f, {60, 20}, {110, 70}},
      {"radial half from the top", ImageShape::Rect, FillMethod::Radial, 2, true, 0.5f, 0.5f,
       {60, 20}, {110, 70}},
      {"radial three quarters", ImageShape::Rect, FillMethod::Radial, 1, true, 0.75f, 0.75f,
       {10, 20}, {110, 70}},
      {"radial eighth from the right: a corner triangle", ImageShape::Rect, FillMethod::Radial,
       1, true, 0.125f, 0.125f, {60, 45}, {110, 70}},
      {"empty", ImageShape::Rect, FillMethod::Horizontal, 0, true, 0.0f, 0, {NAN, NAN},
       {NAN, NAN}},
      {"full radial", ImageShape::Rect, FillMethod::Radial, 0, true, 1.0f, 1, {10, 20}, {110, 70}},
      {"circle, radial half", ImageShape::Circle, FillMethod::Radial, 0, true, 0.5f, 0.5f,
       {10, 20}, {60, 70}},
      {"circle, from the left, half", ImageShape::Circle, FillMethod::Horizontal, 0, true, 0.5f,
       0.5f, {10, 20}, {60, 70}},
      {"rounded, from the bottom, half", ImageShape::Rounded, FillMethod::Vertical, 0, true,
       0.5f, 0.5f, {10, 45}, {110, 70}},
  };
  // Radial amounts are shares of the area, not of the angle in pixels. An eighth from the right
  // ends exactly at the corner (110, 70): the triangle with the centre (60, 45) and (110, 45) has
  // area 50 * 25 / 2 = 625 of 5000. A 45 degree ray would reach the bottom edge at x = 85 and
  // cover 937.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Measured on the outline polygon rather than by formula, so that approximating curves with
    // straight edges does not distort the fraction.
    float whole = polygonArea(shapeOutline(c.shape, r, 12));
    auto poly = fillPolygon(c.shape, r, 12, c.method, c.origin, c.clockwise, c.amount);
    float area = polygonArea(poly);
    // The area is signed, and positive means clockwise with y down. An empty polygon gives 0 and
    // passes.
    EXPECT_GE(area, 0) << "clockwise on screen";
    EXPECT_NEAR(area / whole, c.fraction, 0.01);
    // NaN marks the case that must yield no vertices. Going on to the bounds would compare
    // infinities with NaN.
    if (std::isnan(c.bMin.x)) {
      EXPECT_TRUE(poly.empty());
      continue;
    }
    // Inverted infinite bounds, so the first vertex replaces both.
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (auto p : poly) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    expectRect({lo, hi}, c.bMin, c.bMax, 0.05f);
  }
}

TEST(ImageGeometry, RadialFillIsStarShapedAroundItsFirstVertex) {
  // Every triangle of the fan from vertex 0 must wind the same way, or the
  // renderer would draw folds.
  const UiRect r{{0, 0}, {80, 40}};
  // Past one half the fill has a reflex corner and is no longer convex, so a fan from an arbitrary
  // vertex could fold. Both sides of that limit are tried, up to almost full.
  for (float amount : {0.1f, 0.3f, 0.6f, 0.9f, 0.99f}) {
    auto poly = fillPolygon(ImageShape::Rounded, r, 10, FillMethod::Radial, 3, true, amount);
    // Without this, a polygon too small to hold a triangle would skip the loop below and pass
    // unchecked.
    ASSERT_GE(poly.size(), 3u);
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
      glm::vec2 a = poly[i] - poly[0], b = poly[i + 1] - poly[0];
      // The cross product is twice the triangle's signed area, positive for clockwise on screen.
      // The small negative margin admits triangles that are flat apart from rounding.
      EXPECT_GE(a.x * b.y - a.y * b.x, -1e-3f) << "amount " << amount << " triangle " << i;
    }
  }
}

TEST(ImageGeometry, FitAspectCentresTheTexture) {
  // The aspect is width over height. The height limits the first case: a 100x100 square leaves 100
  // of width, split 50 to each side. The width limits the second: 100x50 leaves 150 of height, 75
  // above and below.
  expectRect(fitAspect({{0, 0}, {200, 100}}, 1.0f), {50, 0}, {150, 100});
  expectRect(fitAspect({{0, 0}, {100, 200}}, 2.0f), {0, 75}, {100, 125});
}

}  // namespace
}  // namespace sd
