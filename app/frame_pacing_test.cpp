// The frame pacer's decision comes from the scene: whatever moves is drawn every
// frame, and only a picture that really stands still is held.
#include "render/frame_pacing.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/routine.h"
#include "engine/testing/testing.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "platform/uianim/ui_animation.h"

namespace sd {
namespace {

// Turns its object with game time, as a rigid body or an animator would move it.
struct Spinner : Component {
  float yaw = 0;
  void onFrame() override {
    yaw += 90.0f * deltaTime();
    transform().setLocalEulerAngles({0, yaw, 0});
  }
};

// "3", "2", "1", "Go!" a second apart, and nothing else.
struct Countdown : Component {
  Text* label = nullptr;
  void onStart() override { startRoutine(run()); }
  Routine run() {
    for (const char* step : {"3", "2", "1", "Go!"}) {
      label->text = step;
      co_await seconds(1);
    }
  }
};

// Shows something again a while from now (as the menu's daily panel does),
// with nothing else to do meanwhile.
struct LaterCall : Component {
  void onStart() override { invoke(&LaterCall::show, 30.0); }
  void show() {}
};

// Fades an image in and out by writing its colour (no transform moves).
struct Fader : Component {
  Image* image = nullptr;
  float t = 0;
  void onFrame() override {
    t += deltaTime();
    image->color.a = 0.5f + 0.5f * std::sin(t * 3.0f);
  }
};

struct Scene {
  testing::TestEngine te;
  GameObject* canvas = nullptr;
  Scene() {
    GameObject& c = te->world().create("Canvas");
    c.addComponent<Canvas>();
    canvas = &c;
    // A static panel: on screen in every case, never changing.
    GameObject& panel = te->world().create("Panel", canvas);
    panel.addComponent<RectTransform>().sizeDelta = {400, 300};
    panel.addComponent<Image>().color = {0.1f, 0.1f, 0.2f, 0.9f};
  }
  GameObject& uiObject(const char* name) {
    GameObject& o = te->world().create(name, canvas);
    o.addComponent<RectTransform>();
    return o;
  }
};

struct Case {
  const char* name;
  std::function<void(Scene&)> build;
  bool paused;
  bool drawsEveryFrame;
  bool fullRate = false;  // even left alone, at the active rate
};

TEST(FramePacer, DrawsEveryFrameWhileAnythingMovesAndHoldsAStillPicture) {
  const Case cases[] = {
      {"a moving object", [](Scene& s) { s.te->world().create("Box").addComponent<Spinner>(); }, false, true},
      {"a pulsing button",
       [](Scene& s) {
         GameObject& b = s.uiObject("Button");
         b.addComponent<Image>();
         auto& a = b.addComponent<UiAnimation>();
         a.playInOnEnable = false;
         a.loopEffect = UiLoop::Pulse;
       },
       false, true},
      {"a fading image", [](Scene& s) {
         GameObject& o = s.uiObject("Glow");
         o.addComponent<Fader>().image = &o.addComponent<Image>();
       },
       false, true},
      {"a countdown", [](Scene& s) {
         GameObject& o = s.uiObject("Count");
         o.addComponent<Countdown>().label = &o.addComponent<Text>();
       },
       false, true, true},
      {"a turning object and a call due in half a minute", [](Scene& s) {
         GameObject& o = s.te->world().create("Box");
         o.addComponent<Spinner>();
         o.addComponent<LaterCall>();
       },
       false, true},
      {"a paused game", [](Scene& s) {
         s.te->world().create("Box").addComponent<Spinner>();
         GameObject& o = s.uiObject("Count");
         o.addComponent<Countdown>().label = &o.addComponent<Text>();
       },
       true, false},
      {"a static panel", [](Scene&) {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    c.build(s);
    if (c.paused) s.te->setTimeScale(0);
    FramePacer pacer;
    for (int i = 0; i < 5; ++i) pacer.frameCost(0.05);  // frames too costly for the idle share
    PaceSignals still;
    still.cameraStill = true;  // no input, no camera: only the scene can ask for frames
    double now = 0;
    int drawn = 0, frames = 0;
    for (; now < 3.0; now += 1.0 / 60.0, ++frames) {
      s.te.frames(1);
      const bool draw = pacer.shouldDraw(*s.te, still, now);
      if (frames < 3) continue;  // the first frames show the scene being set up
      drawn += draw ? 1 : 0;
      if (c.drawsEveryFrame) {
        ASSERT_TRUE(draw) << "frame " << frames;
        // Left alone with something moving: never slower than the idle rate; a
        // countdown (a level about to start) keeps the active rate, anything
        // else costly is drawn at the idle rate.
        EXPECT_LE(pacer.interval(), pacer.idleInterval + 1e-9);
        if (now > 2.5) {
          ASSERT_DOUBLE_EQ(pacer.interval(), c.fullRate ? pacer.activeInterval : pacer.idleInterval)
              << "frame " << frames;
        }
      }
    }
    if (!c.drawsEveryFrame) {
      EXPECT_EQ(drawn, 0);
      // Nothing drawn for a while: the ticks slow down too.
      EXPECT_GE(pacer.interval(), pacer.idleInterval);
      // Input, or a window that needs a frame, draws at once.
      PaceSignals input = still;
      input.input = true;
      s.te.frames(1);
      EXPECT_TRUE(pacer.shouldDraw(*s.te, input, now));
      EXPECT_DOUBLE_EQ(pacer.interval(), pacer.activeInterval);
    }
  }
}

TEST(FramePacer, AChangeOnlyTheRendererSeesIsDrawn) {
  Scene s;
  FramePacer pacer;
  uint64_t view = 7;
  PaceSignals signals;
  signals.cameraStill = true;
  signals.viewPrint = [&] { return view; };
  for (int i = 0; i < 10; ++i) {
    s.te.frames(1);
    pacer.shouldDraw(*s.te, signals, i / 60.0);
  }
  s.te.frames(1);
  EXPECT_FALSE(pacer.shouldDraw(*s.te, signals, 10 / 60.0));
  view = 8;  // say, the camera's field of view or a material's colour changed
  s.te.frames(1);
  EXPECT_TRUE(pacer.shouldDraw(*s.te, signals, 11 / 60.0));
  s.te.frames(1);
  EXPECT_FALSE(pacer.shouldDraw(*s.te, signals, 12 / 60.0));
}

TEST(FramePacer, ALeftAloneSceneIsDrawnWithinItsProcessorShare) {
  Scene s;
  s.te->world().create("Box").addComponent<Spinner>();
  FramePacer pacer;
  PaceSignals still;
  still.cameraStill = true;
  for (int i = 0; i < 5; ++i) pacer.frameCost(0.006);
  PaceSignals input = still;
  input.input = true;
  s.te.frames(1);
  pacer.shouldDraw(*s.te, input, 0);
  double now = 1.0 / 60.0;
  for (; now < 1.0; now += 1.0 / 60.0) {
    s.te.frames(1);
    pacer.shouldDraw(*s.te, still, now);
  }
  // Played recently: the active rate.
  EXPECT_DOUBLE_EQ(pacer.interval(), pacer.activeInterval);
  for (; now < 4.0; now += 1.0 / 60.0) {
    s.te.frames(1);
    ASSERT_TRUE(pacer.shouldDraw(*s.te, still, now));
  }
  // Left alone, cheap frames: as often as the processor share allows.
  EXPECT_NEAR(pacer.interval(), 0.006 / pacer.idleCpuShare, 1e-3);
  // Costly frames: still no slower than the idle rate, so what moves stays smooth.
  for (int i = 0; i < 50; ++i) pacer.frameCost(0.05);
  s.te.frames(1);
  pacer.shouldDraw(*s.te, still, now);
  EXPECT_DOUBLE_EQ(pacer.interval(), pacer.idleInterval);
}

}  // namespace
}  // namespace sd
