// Pointer and touch input through the UI system: hit-testing, clicks, bindings
// and listeners, toggles, sliders and the on-screen driving controls.
#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "engine/ui/ui_system.h"

namespace sd {

// Receives bindings in these tests.
class UiProbe : public Component {
 public:
  int hits = 0;
  std::vector<std::string> calls;
  void hit() {
    ++hits;
    calls.push_back("hit");
  }
  void onBool(bool b) { calls.push_back(b ? "true" : "false"); }
  void onFloat(float f) { calls.push_back(std::to_string(static_cast<int>(f * 100))); }
};
SD_COMPONENT(UiProbe) {
  t.method("hit", &UiProbe::hit);
  t.method("onBool", &UiProbe::onBool);
  t.method("onFloat", &UiProbe::onFloat);
}

namespace {

// A 1:1 canvas on the headless 1280x720 screen.
struct UiInput : ::testing::Test {
  testing::TestEngine te;
  GameObject* canvas = nullptr;
  UiProbe* probe = nullptr;

  void SetUp() override {
    canvas = &makeCanvas("Canvas", 0);
    probe = &te->world().create("Probe").addComponent<UiProbe>();
  }
  GameObject& makeCanvas(const std::string& name, int sortOrder) {
    auto& c = te->world().create(name);
    c.addComponent<Canvas>().sortOrder = sortOrder;
    return c;
  }
  // An element with its top-left at `pos`, of `size` pixels.
  GameObject& element(GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    auto& o = te->world().create(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    o.addComponent<Image>();
    return o;
  }
  template <class W>
  W& widget(GameObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    return element(parent, name, pos, size).addComponent<W>();
  }
  Callback bind(const std::string& method) { return Callback{Ref<Component>(probe), method, {}}; }

  Input& in() { return te->input(); }
  void press(glm::vec2 p) {
    in().setPointer(p);
    in().setPointerButton(true);
    te.frames(1);
  }
  void moveTo(glm::vec2 p) {
    in().setPointer(p);
    te.frames(1);
  }
  void release() {
    in().setPointerButton(false);
    te.frames(1);
  }
  void tap(glm::vec2 p) {
    press(p);
    release();
  }
  void touch(int64_t id, glm::vec2 p, bool down) {
    in().setTouch(id, p, down);
    te.frames(1);
  }
};

TEST_F(UiInput, ClickReachesOnlyAnActiveInteractableButtonUnderThePointer) {
  struct Case {
    const char* what;
    glm::vec2 at;
    bool interactable, active, canvasEnabled;
    int clicks;
  } cases[] = {
      {"inside", {150, 120}, true, true, true, 1},
      {"on the edge", {100, 100}, true, true, true, 1},
      {"outside", {99, 120}, true, true, true, 0},
      {"below it", {150, 141}, true, true, true, 0},
      {"not interactable", {150, 120}, false, true, true, 0},
      {"inactive", {150, 120}, true, false, true, 0},
      {"canvas disabled", {150, 120}, true, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& b = widget<Button>(*canvas, "Play", {100, 100}, {100, 40});
    b.onClick.push_back(bind("hit"));
    b.interactable = c.interactable;
    b.gameObject().setActive(c.active);
    canvas->getComponent<Canvas>()->setEnabled(c.canvasEnabled);
    probe->hits = 0;
    tap(c.at);
    EXPECT_EQ(probe->hits, c.clicks);
    te->world().destroy(b.gameObject());
    canvas->getComponent<Canvas>()->setEnabled(true);
    te.frames(1);
  }
}

TEST_F(UiInput, TopmostElementWinsAndBlocksWhatIsBeneath) {
  auto& back = widget<Button>(*canvas, "Back", {0, 0}, {200, 200});
  auto& front = widget<Button>(*canvas, "Front", {50, 50}, {100, 100});
  int backClicks = 0, frontClicks = 0;
  back.addListener([&] { ++backClicks; });
  front.addListener([&] { ++frontClicks; });

  tap({100, 100});  // both under it: the later sibling is on top
  tap({20, 20});    // only the back one
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 1);

  front.interactable = false;  // a greyed-out button swallows the press
  tap({100, 100});
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 1);

  // A panel image (no widget) on a canvas of higher sort order, made before
  // ours, covers both.
  auto& overlay = makeCanvas("Overlay", 5);
  te->world().findByPath("Overlay")->setParent(nullptr, false, 0);
  element(overlay, "Panel", {0, 0}, {300, 300});
  tap({20, 20});
  EXPECT_EQ(backClicks, 1);
  overlay.getComponent<Canvas>()->sortOrder = -1;  // now beneath
  tap({20, 20});
  EXPECT_EQ(backClicks, 2);
  // An image that does not take the pointer lets presses through.
  overlay.getComponent<Canvas>()->sortOrder = 5;
  te->world().findByPath("Overlay/Panel")->getComponent<Image>()->raycastTarget = false;
  tap({20, 20});
  EXPECT_EQ(backClicks, 3);
}

TEST_F(UiInput, PressesOnALabelOrIconBubbleToTheirButton) {
  auto& b = widget<Button>(*canvas, "Play", {100, 100}, {200, 100});
  element(b.gameObject(), "Icon", {10, 10}, {30, 30});
  b.onClick.push_back(bind("hit"));
  tap({120, 120});
  EXPECT_EQ(probe->hits, 1);
}

TEST_F(UiInput, ClickNeedsTheReleaseOverTheSameButtonAndShowsPressedWhileHeld) {
  auto& b = widget<Button>(*canvas, "Play", {100, 100}, {100, 40});
  b.onClick.push_back(bind("hit"));
  const Image& img = *b.getComponent<Image>();
  auto tintNow = [&] { return te->service<UiSystem>().buildLayout().tintOf(img); };

  press({150, 120});
  EXPECT_EQ(tintNow(), b.pressedColor);
  moveTo({300, 300});
  EXPECT_EQ(tintNow(), b.normalColor);  // dragged off: no pressed look
  moveTo({150, 120});
  EXPECT_EQ(tintNow(), b.pressedColor);
  moveTo({300, 300});
  release();
  EXPECT_EQ(probe->hits, 0);

  press({300, 300});  // pressed elsewhere, released over it
  moveTo({150, 120});
  release();
  EXPECT_EQ(probe->hits, 0);
  EXPECT_EQ(tintNow(), b.normalColor);
  b.interactable = false;
  EXPECT_EQ(tintNow(), b.disabledColor);
}

TEST_F(UiInput, BindingsRunBeforeListenersAndListenersCanBeCleared) {
  auto& b = widget<Button>(*canvas, "Play", {0, 0}, {100, 100});
  std::vector<std::string>& calls = probe->calls;
  b.onClick.push_back(bind("hit"));
  b.addListener([&] { calls.push_back("first"); });
  uint64_t second = b.addListener([&] { calls.push_back("second"); });
  // A listener that clears the listeners: the ones present at the click still run.
  b.addListener([&] {
    calls.push_back("clearing");
    b.removeAllListeners();
    b.addListener([&] { calls.push_back("added later"); });
  });
  b.addListener([&] { calls.push_back("last"); });
  tap({50, 50});
  EXPECT_EQ(calls, (std::vector<std::string>{"hit", "first", "second", "clearing", "last"}));
  EXPECT_FALSE(b.removeListener(second));  // already cleared

  calls.clear();
  tap({50, 50});
  EXPECT_EQ(calls, (std::vector<std::string>{"hit", "added later"}));
  b.removeAllListeners();
  calls.clear();
  tap({50, 50});
  EXPECT_EQ(calls, (std::vector<std::string>{"hit"}));  // the scene binding stays
}

TEST_F(UiInput, EveryClickIsAnEventAndScriptsClickByPath) {
  auto& panel = te->world().create("PausePanel", canvas);
  auto& resume = widget<Button>(panel, "Resume", {0, 0}, {100, 100});
  resume.onClick.push_back(bind("hit"));
  widget<Button>(panel, "Locked", {200, 0}, {100, 100}).interactable = false;
  element(panel, "Label", {0, 200}, {100, 100});

  EXPECT_TRUE(clickPath(te->world(), "Canvas/PausePanel/Resume"));
  tap({50, 50});
  EXPECT_EQ(probe->hits, 2);
  EXPECT_EQ(te->events().linesOfType("click").size(), 2u);
  EXPECT_NE(te->events().linesOfType("click")[0].find("\"path\":\"Canvas/PausePanel/Resume\""),
            std::string::npos);

  EXPECT_FALSE(clickPath(te->world(), "Canvas/PausePanel/Locked"));
  EXPECT_FALSE(clickPath(te->world(), "Canvas/PausePanel/Label"));    // no widget
  EXPECT_FALSE(clickPath(te->world(), "Canvas/PausePanel/Missing"));  // no object
  panel.setActive(false);
  EXPECT_FALSE(clickPath(te->world(), "Canvas/PausePanel/Resume"));
  EXPECT_EQ(probe->hits, 2);
  EXPECT_EQ(te->events().linesOfType("click").size(), 2u);  // refused clicks emit nothing
}

TEST_F(UiInput, TogglesFlipNotifyAndKeepOneOnInAGroup) {
  auto& groupObj = te->world().create("Group", canvas);
  auto& group = groupObj.addComponent<ToggleGroup>();
  Toggle* t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = &widget<Toggle>(groupObj, "T" + std::to_string(i), {i * 100.0f, 0}, {90, 90});
    t[i]->group = &group;
    t[i]->isOn = i == 0;
    t[i]->onValueChanged.push_back(bind("onBool"));
  }
  // The check mark of the first is drawn only while it is on.
  auto& mark = element(t[0]->gameObject(), "Check", {10, 10}, {20, 20});
  t[0]->graphic = &mark;
  std::vector<bool> seen;
  t[1]->valueChanged().add(nullptr, nullptr, [&](bool v) { seen.push_back(v); });

  tap({150, 50});  // the second goes on; the first is turned off (and told) first
  EXPECT_TRUE(t[1]->isOn);
  EXPECT_FALSE(t[0]->isOn);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"false", "true"}));
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_EQ(te->service<UiSystem>().buildLayout().find(mark), nullptr);

  probe->calls.clear();
  tap({150, 50});  // the one that is on stays on
  EXPECT_TRUE(t[1]->isOn);
  EXPECT_TRUE(probe->calls.empty());

  group.allowSwitchOff = true;
  tap({150, 50});
  EXPECT_FALSE(t[1]->isOn);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  // Outside a group a toggle just flips; setIsOnWithoutNotify is silent.
  Toggle& solo = widget<Toggle>(*canvas, "Music", {0, 300}, {90, 90});
  solo.onValueChanged.push_back(bind("onBool"));
  probe->calls.clear();
  EXPECT_TRUE(clickPath(te->world(), "Canvas/Music"));
  solo.setIsOnWithoutNotify(true);
  EXPECT_TRUE(solo.isOn);
  EXPECT_EQ(probe->calls, std::vector<std::string>{"false"});
}

TEST_F(UiInput, SliderFollowsThePointerAndPlacesItsFill) {
  auto& s = widget<Slider>(*canvas, "Volume", {100, 100}, {200, 20});
  auto* fill = element(s.gameObject(), "Fill", {0, 0}, {0, 0}).getComponent<RectTransform>();
  fill->anchorMin = {0, 0};
  fill->anchorMax = {1, 1};
  s.fillRect = fill;
  s.onValueChanged.push_back(bind("onFloat"));
  press({150, 110});
  EXPECT_NEAR(s.value, 0.25f, 1e-4);
  moveTo({250, 500});  // dragging off the slider still moves it
  EXPECT_NEAR(s.value, 0.75f, 1e-4);
  moveTo({900, 110});
  EXPECT_EQ(s.value, 1.0f);
  release();
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"25", "75", "100"}));
  te->service<UiSystem>().buildLayout();
  EXPECT_NEAR(fill->screenRect().max.x, 300, 1e-3);

  s.value = 0.5f;  // written directly: the fill follows at the next layout
  te->service<UiSystem>().buildLayout();
  EXPECT_NEAR(fill->screenRect().max.x, 200, 1e-3);

  s.direction = Slider::Direction::BottomToTop;
  s.minValue = 0;
  s.maxValue = 10;
  s.wholeNumbers = true;
  tap({150, 104});  // near the top edge of a bottom-to-top slider
  EXPECT_EQ(s.value, 8.0f);
}

TEST_F(UiInput, HoldButtonsStayPressedWhileHeldAndTakeOneFingerEach) {
  auto& gas = widget<HoldButton>(*canvas, "Gas", {1100, 500}, {150, 200});
  auto& brake = widget<HoldButton>(*canvas, "Brake", {900, 500}, {150, 200});
  gas.onDown.push_back(bind("hit"));
  gas.onUp.push_back(bind("onBool"));
  auto& axis = te->world().create("Pedals", canvas).addComponent<OnScreenAxis>();
  axis.axis = "Vertical";
  axis.positive = &gas;
  axis.negative = &brake;

  press({1150, 600});
  EXPECT_TRUE(gas.pressed());
  EXPECT_EQ(in().getAxis("Vertical"), 1.0f);
  moveTo({600, 100});  // sliding off keeps it held
  EXPECT_TRUE(gas.pressed());
  release();
  EXPECT_FALSE(gas.pressed());
  EXPECT_EQ(in().getAxis("Vertical"), 0.0f);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"hit", "false"}));

  // Two fingers: gas and brake at once; lifting one releases only that one.
  touch(1, {1150, 600}, true);
  touch(2, {950, 600}, true);
  EXPECT_TRUE(gas.pressed());
  EXPECT_TRUE(brake.pressed());
  EXPECT_EQ(in().getAxis("Vertical"), 0.0f);
  touch(1, {1150, 600}, false);
  EXPECT_FALSE(gas.pressed());
  EXPECT_TRUE(brake.pressed());
  EXPECT_EQ(in().getAxis("Vertical"), -1.0f);
  // Hiding the controls under a finger releases them.
  brake.gameObject().setActive(false);
  EXPECT_FALSE(brake.pressed());
  te.frames(1);
  EXPECT_EQ(in().getAxis("Vertical"), 0.0f);
  touch(2, {950, 600}, false);

  // Held from code (a script, or nitro holding the throttle).
  gas.hold(true);
  te.frames(1);
  EXPECT_TRUE(gas.pressed());
  EXPECT_EQ(in().getAxis("Vertical"), 1.0f);
  gas.hold(false);
  EXPECT_EQ(probe->hits, 3);  // mouse, finger, code
}

TEST_F(UiInput, AnIdleOnScreenAxisLeavesOtherWritersAlone) {
  auto& left = widget<HoldButton>(*canvas, "Left", {0, 500}, {100, 100});
  auto& axis = te->world().create("Steer", canvas).addComponent<OnScreenAxis>();
  axis.negative = &left;
  axis.rate = 5;  // ramps at 5 per second
  in().setVirtualAxis("Horizontal", 0.4f);  // a gamepad stick
  te.frames(3);
  EXPECT_FLOAT_EQ(in().virtualAxis("Horizontal"), 0.4f);
  press({50, 550});
  te.frames(5);  // 6 frames of 1/60 s at 5 per second: -0.5
  EXPECT_NEAR(in().virtualAxis("Horizontal"), -0.5f, 1e-4);
  axis.setEnabled(false);
  EXPECT_EQ(in().virtualAxis("Horizontal"), 0.0f);
}

TEST_F(UiInput, SteeringWheelTurnsWithTheDragAndSpringsBack) {
  // Centre (200, 500); it turns about its pivot, so the pivot is centred.
  auto& wheel = widget<SteeringWheel>(*canvas, "Wheel", {200, 500}, {200, 200});
  wheel.getComponent<RectTransform>()->pivot = {0.5f, 0.5f};
  wheel.getComponent<Image>()->shape = ImageShape::Circle;
  wheel.maxAngle = 120;
  wheel.returnSpeed = 600;
  auto& axis = te->world().create("Steer", canvas).addComponent<OnScreenAxis>();
  axis.wheel = &wheel;

  press({290, 500});  // at 3 o'clock
  moveTo({200, 590}); // round to 6 o'clock: a quarter turn clockwise
  EXPECT_NEAR(wheel.angle(), 90, 0.5);
  EXPECT_NEAR(in().getAxis("Horizontal"), 0.75f, 0.01);
  EXPECT_NEAR(wheel.transform().localEulerAngles().z, 90, 0.5);
  moveTo({110, 500});  // on to 9 o'clock: stops at full lock
  EXPECT_NEAR(wheel.angle(), 120, 1e-3);
  moveTo({200, 590});  // back: responds at once from the lock
  EXPECT_NEAR(wheel.angle(), 30, 0.5);
  release();
  te.frames(10);  // 600 degrees a second
  EXPECT_EQ(wheel.angle(), 0);
  EXPECT_EQ(in().getAxis("Horizontal"), 0.0f);

  press({200, 410});  // 12 o'clock, then anticlockwise to 9
  moveTo({110, 500});
  EXPECT_NEAR(wheel.value(), -0.75f, 0.01);
  // A corner of the wheel's box is outside the circle: it does not take presses.
  release();
  te.frames(20);
  press({105, 405});
  moveTo({200, 590});
  EXPECT_EQ(wheel.angle(), 0);
}

TEST(UiScene, WidgetsAreBuiltAndBoundFromASceneFile) {
  testing::TestEngine te;
  te->scenes().loadFromText(R"({"name": "Menu", "objects": [
    {"name": "Probe", "components": [{"type": "UiProbe"}]},
    {"name": "Canvas", "components": [
       {"type": "Canvas", "sortOrder": 2},
       {"type": "CanvasScaler", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}],
     "children": [
       {"name": "Play", "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
           "sizeDelta": [200, 80]},
          {"type": "Image", "shape": "Rounded", "fillMethod": "radial", "fillAmount": 0.5},
          {"type": "Button", "onClick": [{"target": "Probe", "component": "UiProbe",
                                          "method": "hit"}]}]},
       {"name": "Music", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0]},
          {"type": "Image"},
          {"type": "Toggle", "isOn": false, "onValueChanged": [
             {"target": "Probe", "component": "UiProbe", "method": "onBool"}]}]},
       {"name": "Label", "components": [
          {"type": "Text", "text": "Play", "hAlign": "center", "vAlign": 2, "bold": true}]}]}
  ]})",
                            "Menu");
  auto* probe = te->world().findByPath("Probe")->getComponent<UiProbe>();
  auto* img = te->world().findByPath("Canvas/Play")->getComponent<Image>();
  EXPECT_EQ(img->shape, ImageShape::Rounded);
  EXPECT_EQ(img->fillMethod, FillMethod::Radial);
  auto* label = te->world().findByPath("Canvas/Label")->getComponent<Text>();
  EXPECT_EQ(label->hAlign, HAlign::Center);
  EXPECT_EQ(label->vAlign, VAlign::Bottom);

  te->input().setPointer({640, 360});  // the centre of the screen: the button
  te->input().setPointerButton(true);
  te.frames(1);
  te->input().setPointerButton(false);
  te.frames(1);
  EXPECT_TRUE(clickPath(te->world(), "Canvas/Music"));
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"hit", "true"}));

  // A bad enum name is refused with the accepted names.
  try {
    te->scenes().loadFromText(R"({"name": "Bad", "objects": [{"name": "I", "components": [
      {"type": "Image", "fillMethod": "spiral"}]}]})",
                              "Bad");
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("fillMethod"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("none, horizontal, vertical, radial"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace sd
