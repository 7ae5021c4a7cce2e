// Moving course pieces: a slider and a swinging hammer follow their sine, a
// falling tile drops only for the player's car and comes back, a see-saw tips
// once the car is past its pivot.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/testing.h"
#include "engine/world.h"
#include "game/hazards/moving_platforms.h"

namespace sd {
namespace {

using testing::TestEngine;

// An angle in (-180, 180].
float wrapped(float degrees) {
  return std::remainder(degrees, 360.0f);
}

GameObject& kinematic(TestEngine& te, const char* name, glm::vec3 at) {
  GameObject& o = te->world().create(name, nullptr, false);
  o.transform().setPosition(at);
  o.addComponent<RigidBody>().isKinematic = true;
  o.addComponent<Collider>().size = {4, 1, 4};
  return o;
}

TEST(MovingPlatforms, SlidersAndHammersFollowTheirSineFromTheScenePose) {
  TestEngine te;
  GameObject& slider = kinematic(te, "Slider", {0, 5, 0});
  auto& slide = slider.addComponent<PlatformMover>();
  slide.travel = {3, 0, 0};
  slide.period = 4;
  GameObject& hammer = kinematic(te, "Hammer", {10, 9, 0});
  auto& swing = hammer.addComponent<PlatformMover>();
  swing.swing = {50, 0, 0};
  swing.period = 2;
  swing.phase = 0.25f;  // starts at the end of its swing
  slider.setActive(true);
  hammer.setActive(true);
  te.frames(1);
  // A quarter period in: the slider at its far end, the hammer back through the middle.
  te.run(1.0 - 1 / 60.0);
  EXPECT_NEAR(slider.transform().position().x, 3, 0.05f);
  EXPECT_NEAR(slider.transform().position().y, 5, 1e-4f);
  EXPECT_NEAR(wrapped(hammer.transform().eulerAngles().x), -50, 1.0f);
  te.run(1.0);  // half a period later: the other end for both
  EXPECT_NEAR(slider.transform().position().x, 0, 0.05f);
  EXPECT_NEAR(wrapped(hammer.transform().eulerAngles().x), 50, 1.0f);
  // Paused, they hold.
  te->setTimeScale(0);
  glm::vec3 held = slider.transform().position();
  te.run(1);
  EXPECT_EQ(slider.transform().position(), held);
}

TEST(MovingPlatforms, AFallingTileDropsOnlyUnderThePlayerAndComesBack) {
  TestEngine te;
  GameObject& tile = kinematic(te, "Tile", {0, 6, 0});
  auto& fall = tile.addComponent<FallingPlatform>();
  fall.delay = 0.5f;
  fall.returnAfter = 3.0f;
  tile.setActive(true);
  te.frames(1);

  GameObject& cone = te->world().create("Cone");
  fall.onTriggerEnter(cone.addComponent<Collider>());
  te.run(1);
  EXPECT_FALSE(fall.falling());
  EXPECT_EQ(tile.transform().position().y, 6);

  // A wheel collider of the car: its body carries the tag.
  GameObject& car = te->world().create("Car");
  car.setTag("Player");
  car.addComponent<RigidBody>();
  GameObject& wheel = te->world().create("Wheel", &car);
  Collider& wheelCollider = wheel.addComponent<Collider>();
  te.frames(1);  // the car joins the physics world
  fall.onTriggerEnter(wheelCollider);
  te.run(0.45);
  EXPECT_EQ(tile.transform().position().y, 6) << "waits before it gives way";
  te.run(1.0);
  EXPECT_LT(tile.transform().position().y, 6 - 0.5f * 9.81f * 0.8f * 0.8f);
  fall.onTriggerEnter(wheelCollider);  // falling: ignores the car
  te.run(2.2);
  EXPECT_FALSE(fall.falling());
  EXPECT_EQ(tile.transform().position().y, 6) << "back in place for the next try";
}

TEST(MovingPlatforms, ASeeSawTipsOnceTheCarIsPastItsPivot) {
  TestEngine te;
  GameObject& saw = kinematic(te, "SeeSaw", {0, 7, 20});
  saw.transform().setEulerAngles({0, 90, 0});  // the plank runs along +x
  auto& s = saw.addComponent<SeeSaw>();
  s.angle = 8;
  s.halfLength = 12;
  s.degreesPerSecond = 20;
  saw.setActive(true);
  GameObject& car = te->world().create("Car");
  car.setTag("Player");
  struct Step {
    glm::vec3 at;
    float tilt;  // after a second there
  };
  const Step steps[] = {
      {{-30, 6, 20}, -8},  // not on it yet: far end up
      {{-6, 7, 20}, -8},   // climbing the near half
      {{5, 7, 20}, 8},     // past the pivot: tips
      {{5, 7, 30}, -8},    // beside it, not on it
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.at.x);
    car.transform().setPosition(st.at);
    te.run(1.0);
    EXPECT_NEAR(s.tilt(), st.tilt, 1e-3f);
  }
  // It turns at its rate, never in a jump.
  car.transform().setPosition({5, 7, 20});
  te.run(0.25);
  EXPECT_NEAR(s.tilt(), -8 + 20 * 0.25f, 0.5f);
}

}  // namespace
}  // namespace sd
