// Timed show/hide and effect components: notices, police lights, reveal zones,
// forced objects, replayed panel animations and the random sky.
#include <set>

#include <gtest/gtest.h>

#include "engine/gfx/material.h"
#include "engine/gfx/render_settings.h"
#include "engine/physics/collider.h"
#include "engine/testing/testing.h"
#include "game/behaviours/enable_object.h"
#include "game/behaviours/game_switcher.h"
#include "game/behaviours/hide_object.h"
#include "game/behaviours/object_activator.h"
#include "game/behaviours/play_effect_custom.h"
#include "game/behaviours/police_carlight.h"
#include "platform/uianim/ui_animation.h"

namespace sd {
namespace {

using testing::TestEngine;

// The object is created inactive so that the fields are set before the component is first enabled;
// the caller's setActive(true) then starts the wait.
GameObject& notice(TestEngine& te, float time, bool isAnim = false) {
  GameObject& o = te->world().create("Notice", nullptr, false);
  auto& h = o.addComponent<hideObject>();
  h.time = time;
  h.isAnim = isAnim;
  return o;
}

TEST(HideObject, HidesAfterItsTimeInRealSecondsWhateverTheTimeScale) {
  // Scale 0 is the telling case: a wait counted in game time would never end there.
  for (float scale : {1.0f, 0.0f, 0.3f}) {
    SCOPED_TRACE(scale);
    TestEngine te;
    te->setTimeScale(scale);
    GameObject& o = notice(te, 2);
    o.setActive(true);
    // The two runs straddle the two-second mark: still shown at 1.95 s, hidden by 2.05 s.
    te.run(1.95);
    EXPECT_TRUE(o.activeSelf());
    te.run(0.1);
    EXPECT_FALSE(o.activeSelf());
  }
}

TEST(HideObject, HidingEarlyDropsTheWaitAndShowingAgainStartsANewOne) {
  TestEngine te;
  GameObject& o = notice(te, 2);
  o.setActive(true);
  te.run(1);
  // Off and on again with no frame between, so the old wait has to be dropped by the deactivation
  // itself, not by a later update.
  o.setActive(false);
  o.setActive(true);
  te.run(1.95);  // 2.95 s after the first showing: the first wait would have fired
  EXPECT_TRUE(o.activeSelf());
  te.run(0.1);
  EXPECT_FALSE(o.activeSelf());

  // Disabling just the component drops the wait as well.
  o.setActive(true);
  // The component is disabled before any frame runs, and the 3 s that follow outlast the 2 s wait,
  // so a surviving wait would show up as a hidden object.
  o.getComponent<hideObject>()->setEnabled(false);
  te.run(3);
  EXPECT_TRUE(o.activeSelf());
}

// Both notices ask for an animated exit, but only one has a UiAnimation to play; the other has to
// fall back to hiding at once.
TEST(HideObject, AnimatedNoticePlaysOutAndOneWithoutAnAnimationStillHides) {
  TestEngine te;
  GameObject& animated = notice(te, 1, true);
  auto& anim = animated.addComponent<UiAnimation>();
  anim.outDuration = 0.5f;
  GameObject& bare = notice(te, 1, true);
  animated.setActive(true);
  bare.setActive(true);
  // Just past the 1 s wait: the bare notice is gone, while the animated one is inside its 0.5 s
  // play-out and must stay active until that ends. The next run reaches 1.55 s, just past the end
  // at 1.5 s.
  te.run(1.05);
  EXPECT_FALSE(bare.activeSelf());
  EXPECT_TRUE(animated.activeSelf());
  EXPECT_EQ(anim.phase(), UiAnimation::Phase::Out);
  te.run(0.5);
  EXPECT_FALSE(animated.activeSelf());
}

// The lights change at 0.2, 0.4, 0.6 and 0.8 s. Each sample falls midway between two changes, so
// frame rounding cannot move it across one.
TEST(PoliceCarLight, AlternatesEveryFifthOfASecondOfGameTime) {
  TestEngine te;
  GameObject& car = te->world().create("Police", nullptr, false);
  GameObject& blue = te->world().create("Blue", &car);
  GameObject& red = te->world().create("Red", &car);
  auto& lights = car.addComponent<policeCarlight>();
  lights.bluelight = &blue;
  lights.redlight = &red;
  car.setActive(true);
  // The step times below count from this frame, because the chain begins when the component
  // starts.
  te.frames(1);  // first start
  struct Step {
    double at;  // seconds since start
    bool blue, red;
  };
  // Both lit as the scene has them until 0.2 s, then red and blue take turns.
  const Step steps[] = {{0.1, true, true},   {0.3, false, true}, {0.5, true, false},
                        {0.7, false, true},  {0.9, true, false}};
  double t = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    // run takes a duration, not a point in time, so only the difference is passed: from 0.1 to 0.3
    // that is 0.2 s.
    te.run(s.at - t);
    t = s.at;
    EXPECT_EQ(blue.activeSelf(), s.blue);
    EXPECT_EQ(red.activeSelf(), s.red);
  }
  te->setTimeScale(0);  // paused: the lights hold
  te.run(1);
  EXPECT_TRUE(blue.activeSelf());
  EXPECT_FALSE(red.activeSelf());

  // Deactivated, the chain ends for good: activation does not restart it.
  te->setTimeScale(1);
  car.setActive(false);
  car.setActive(true);
  te.run(1);
  EXPECT_TRUE(blue.activeSelf());
  EXPECT_FALSE(red.activeSelf());
}

// The handler is called directly with a collider, so no physics step is involved and the tag alone
// decides. "TpsPlayer" contains the word but must not match: the whole tag is compared.
TEST(ObjectActivator, OnlyAPlayerEnteringRevealsTheTarget) {
  struct Case {
    const char* tag;
    bool revealed;
  };
  for (const Case& c : {Case{"Player", true}, Case{"TpsPlayer", false}, Case{"", false}}) {
    SCOPED_TRACE(c.tag);
    TestEngine te;
    // A fresh engine and an inactive target for each case keep a reveal in one case from passing
    // for a reveal in the next.
    GameObject& target = te->world().create("Hidden", nullptr, false);
    auto& zone = te->world().create("Zone").addComponent<ObjectActivator>();
    zone.targetobject = &target;
    GameObject& car = te->world().create("Car", nullptr, false);
    car.setTag(c.tag);
    Collider& body = car.addComponent<Collider>();
    zone.onTriggerEnter(body);
    EXPECT_EQ(target.activeSelf(), c.revealed);
  }
  TestEngine te;  // a missing target is no error
  GameObject& car = te->world().create("Car", nullptr, false);
  car.setTag("Player");
  te->world().create("Zone").addComponent<ObjectActivator>().onTriggerEnter(
      car.addComponent<Collider>());
}

TEST(EnableObject, ForcesItsObjectOnAtCreation) {
  TestEngine te;
  GameObject& target = te->world().create("Forced", nullptr, false);
  GameObject& holder = te->world().create("Holder", nullptr, false);
  holder.addComponent<EnableObject>().obj = &target;
  // Adding the component to an inactive holder must not touch the target yet. The change comes
  // with the holder's activation, and no frame is run before the second check.
  EXPECT_FALSE(target.activeSelf());
  holder.setActive(true);
  EXPECT_TRUE(target.activeSelf());
}

TEST(PlayEffectCustom, ReplaysThePlayInOfItsActiveAnimationsWhenShownOrHidden) {
  TestEngine te;
  GameObject& panel = te->world().create("Panel", nullptr, false);
  auto add = [&](GameObject& o) -> UiAnimation& {
    auto& a = o.addComponent<UiAnimation>();
    // Turned off so that the animations do not play in by themselves on enabling; an In phase
    // below can then come only from the effect component.
    a.playInOnEnable = false;
    return a;
  };
  UiAnimation& own = add(panel);
  UiAnimation& child = add(te->world().create("Title", &panel));
  UiAnimation& hidden = add(te->world().create("Hint", &panel, false));
  auto& effect = panel.addComponent<PlayEffectCustom>();
  panel.setActive(true);
  // The panel's own animation comes first, then the child's. The inactive "Hint" is left out of
  // the list and therefore stays Idle.
  ASSERT_EQ(effect.animations().size(), 2u);
  EXPECT_EQ(effect.animations()[0].get(), &own);
  EXPECT_EQ(effect.animations()[1].get(), &child);
  EXPECT_EQ(own.phase(), UiAnimation::Phase::In);
  EXPECT_EQ(child.phase(), UiAnimation::Phase::In);
  EXPECT_EQ(hidden.phase(), UiAnimation::Phase::Idle);
  // Long enough for the play-in to finish. The return to Idle matters: without it, the In phase
  // checked after the next showing could be left over from the first.
  te.run(1);
  EXPECT_EQ(child.phase(), UiAnimation::Phase::Idle);

  panel.setActive(false);  // hidden: the play-in is armed for the next showing
  panel.setActive(true);
  EXPECT_EQ(child.phase(), UiAnimation::Phase::In);
  // No frame has run since the panel was shown again, so a replay from the beginning is still at
  // exactly zero.
  EXPECT_EQ(child.progress(), 0.0f);
}

TEST(GameSwitcher, EveryLoadGetsOneOfItsSkies) {
  std::vector<std::shared_ptr<Material>> skies;
  for (int i = 0; i < 3; ++i) {
    skies.push_back(std::make_shared<Material>());
    skies.back()->isSky = true;
  }
  std::set<const Material*> seen;
  // Each seed gets its own engine, which makes the picks repeatable. The set gathers the distinct
  // skies over 30 loads, and its final size of 3 shows that each one can be picked.
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    TestEngine te(seed);
    GameObject& o = te->world().create("Switcher", nullptr, false);
    auto& settings = te->world().create("Settings").addComponent<RenderSettings>();
    auto& sw = o.addComponent<GameSwitcher>();
    // Filled while the object is inactive, because the sky is picked during activation and is
    // checked below without running a frame.
    sw.skyboxes = skies;
    o.setActive(true);
    EXPECT_EQ(GameSwitcher::instance.get(), &sw);
    ASSERT_NE(settings.skybox, nullptr);
    EXPECT_NE(std::find(skies.begin(), skies.end(), settings.skybox), skies.end());
    seen.insert(settings.skybox.get());
  }
  EXPECT_EQ(seen.size(), 3u);

  TestEngine te;  // no skies: the scene keeps its own
  auto& settings = te->world().create("Settings").addComponent<RenderSettings>();
  settings.skybox = skies[0];
  te->world().create("Switcher").addComponent<GameSwitcher>();
  EXPECT_EQ(settings.skybox, skies[0]);
}

}  // namespace
}  // namespace sd
