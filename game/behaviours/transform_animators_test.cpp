// Rotators, texture scrollers, look-at, orbit and minimap followers: each one's
// speed unit (per second, per frame, per frame scaled by the time scale) under
// normal play, slow motion and pause.
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/testing/testing.h"
#include "engine/world.h"
#include "game/behaviours/look_at_object.h"
#include "game/behaviours/minimap_followers.h"
#include "game/behaviours/rotate_around.h"
#include "game/behaviours/rotators.h"
#include "game/behaviours/texture_scrollers.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {
namespace {

using testing::TestEngine;

// Signed turn from `a` to `b` about `axis`, in degrees in (-180, 180].
float turnAbout(const glm::quat& a, const glm::quat& b, const glm::vec3& axis) {
  glm::quat d = b * glm::inverse(a);
  if (d.w < 0) d = -d;
  return glm::degrees(2.0f * std::atan2(glm::dot(glm::vec3(d.x, d.y, d.z), axis), d.w));
}

std::shared_ptr<Material> plain(const char* name) {
  auto m = std::make_shared<Material>();
  m->name = name;
  return m;
}

// Runs 60 frames of 1/60 s (one second of real time) and adds up what `measure`
// reads each frame: degrees turned, or texture widths scrolled.
struct Rig {
  std::function<void(GameObject&)> setup;
  // A scroll offset that grows with the motion; none: sum the turn about `axis`.
  std::function<float(GameObject&)> read;
  glm::vec3 axis{0, 1, 0};
};

float runOneSecond(const Rig& rig, float timeScale) {
  TestEngine te;
  GameObject& player = te->world().create("Player");
  player.setTag("Player");
  player.transform().setPosition({0, 0, 0});
  GameObject& o = te->world().create("Prop", nullptr, false);
  o.transform().setPosition({5, 0, 0});
  rig.setup(o);
  o.setActive(true);
  te->setTimeScale(timeScale);
  te.frames(1);  // start, and the first step
  float last = rig.read ? rig.read(o) : 0, total = 0;
  glm::quat lastQ = o.transform().rotation();
  for (int i = 0; i < 60; ++i) {
    te.frames(1);
    if (rig.read) {
      float now = rig.read(o);
      total += now - last;
      last = now;
    } else {
      glm::quat q = o.transform().rotation();
      total += turnAbout(lastQ, q, rig.axis);
      lastQ = q;
    }
  }
  return total;
}

TEST(TransformAnimators, EachTurnsOrScrollsInItsOwnUnitUnderEveryTimeScale) {
  auto mat = [](int n) {
    return [n](GameObject& o) {
      auto& r = o.addComponent<MeshRenderer>();
      for (int i = 0; i < n; ++i) r.materials.push_back(plain("belt"));
    };
  };
  auto offset = [](int index, int axis) {
    return [index, axis](GameObject& o) {
      auto m = o.getComponent<MeshRenderer>()->material(index);
      return m->textureOffset("_MainTex")[axis];
    };
  };
  struct Case {
    const char* name;
    Rig rig;
    float perSecond;  // what it does in one second of real time at time scale 1...
    enum Unit { Scaled, Unscaled } unit;  // ...and whether the time scale applies
  };
  const Case cases[] = {
      {"Rotate", {[](GameObject& o) { o.addComponent<Rotate>(); }}, 100, Case::Scaled},
      {"RotationCustom",
       {[](GameObject& o) {
         o.addComponent<RotationCustom>().val = {0, 30, 0};
       }},
       30,
       Case::Scaled},
      {"AutoRotate",
       {[](GameObject& o) { o.addComponent<AutoRotate>().speed = 45; }},
       45,
       Case::Scaled},
      // Per frame, scaled: 1 degree a frame is 60 a second at 60 frames a second.
      {"rotationScript",
       {[](GameObject& o) {
         o.addComponent<rotationScript>().rotation = {0, 1, 0};
       }},
       60,
       Case::Scaled},
      // Per frame, unscaled: keeps turning while paused.
      {"chooperFan",
       {[](GameObject& o) { o.addComponent<chooperFan>().Speed = 2; }},
       120,
       Case::Unscaled},
      {"JetFanRotater",
       {[](GameObject& o) {
          o.transform().setEulerAngles({0, 90, 0});  // its forward is the world x axis
          o.addComponent<JetFanRotater>().Speed = 2;
        },
        nullptr, glm::vec3(1, 0, 0)},
       120,
       Case::Unscaled},
      {"Rotate_Around", {[](GameObject& o) { o.addComponent<Rotate_Around>(); }}, 30, Case::Scaled},
      {"OffsetMove",
       {[&](GameObject& o) {
          mat(2)(o);
          o.addComponent<OffsetMove>();
        },
        offset(1, 1)},
       0.5f,
       Case::Scaled},
      {"OffsetMove1",
       {[&](GameObject& o) {
          mat(1)(o);
          o.addComponent<OffsetMove1>();
        },
        offset(0, 0)},
       0.5f,
       Case::Scaled},
  };
  for (const Case& c : cases) {
    for (float scale : {1.0f, 0.3f, 0.0f}) {
      SCOPED_TRACE(std::string(c.name) + " at time scale " + std::to_string(scale));
      float want = c.unit == Case::Scaled ? c.perSecond * scale : c.perSecond;
      EXPECT_NEAR(runOneSecond(c.rig, scale), want, 0.02f * c.perSecond + 1e-4f);
    }
  }
}

TEST(TransformAnimators, FansTurnTheirFullSpeedEachFrameAboutTheirOwnAxis) {
  // The default 200 degrees a frame is 12000 a second at 60 frames a second:
  // one frame shows it exactly, about the prop's own (tilted) axis.
  TestEngine te;
  GameObject& rotor = te->world().create("Rotor");
  rotor.transform().setEulerAngles({30, 0, 0});
  rotor.addComponent<chooperFan>();
  GameObject& jet = te->world().create("Jet");
  jet.addComponent<JetFanRotater>();
  te->setTimeScale(0);
  te.frames(1);
  glm::quat tilt = Transform::fromEuler({30, 0, 0});
  glm::quat want = tilt * glm::angleAxis(glm::radians(200.0f), glm::vec3(0, 1, 0));
  EXPECT_NEAR(angleBetween(rotor.transform().rotation(), want), 0, 0.01f);
  EXPECT_NEAR(angleBetween(jet.transform().rotation(),
                           glm::angleAxis(glm::radians(200.0f), glm::vec3(0, 0, 1))),
              0, 0.01f);
}

TEST(TransformAnimators, RotateKeepsItsTiltWhileTurningAboutTheWorldVertical) {
  TestEngine te;
  GameObject& sign = te->world().create("Sign");
  sign.transform().setEulerAngles({30, 0, 0});
  sign.addComponent<Rotate>();
  te.frames(1);
  te.run(0.5);
  glm::vec3 e = sign.transform().eulerAngles();
  EXPECT_NEAR(e.x, 30, 0.01f);
  EXPECT_NEAR(e.z, 0, 0.01f);
  EXPECT_NEAR(e.y, 100 * 0.5f + 100 / 60.0f, 0.1f);
}

TEST(TransformAnimators, RotateAroundOrbitsTheTargetAndTurnsWithTheCircle) {
  TestEngine te;
  GameObject& player = te->world().create("Car");
  player.setTag("Player");
  player.transform().setPosition({10, 0, 0});
  GameObject& drone = te->world().create("Drone");
  drone.transform().setPosition({10, 3, 5});  // 5 m off to +z, 3 m up
  auto& orbit = drone.addComponent<Rotate_Around>();
  orbit.Rotate_speed = 90;
  te.frames(1);
  glm::quat start = drone.transform().rotation();
  glm::vec3 startPos = drone.transform().position();
  te.run(1.0 - 1 / 60.0);
  // A quarter of a circle in one second (less the first frame's step).
  glm::vec3 p = drone.transform().position();
  EXPECT_NEAR(glm::distance(glm::vec2(p.x, p.z), glm::vec2(10, 0)), 5, 1e-3f);
  EXPECT_NEAR(p.y, 3, 1e-4f);
  float turned = turnAbout(start, drone.transform().rotation(), glm::vec3(0, 1, 0));
  glm::vec3 a = startPos - glm::vec3(10, 3, 0), b = p - glm::vec3(10, 3, 0);
  float moved = glm::degrees(std::atan2(a.z * b.x - a.x * b.z, glm::dot(a, b)));
  EXPECT_NEAR(turned, moved, 0.05f);
  EXPECT_NEAR(turned, 90 - 1.5f, 0.2f);
}

TEST(TransformAnimators, MinimapCameraGoesOverThePlayerAndTurnsWithItsHeading) {
  TestEngine te;
  GameObject& cam = te->world().create("MiniMapCamera");
  cam.transform().setPosition({0, 50, 0});
  cam.transform().setEulerAngles({90, 0, 0});  // straight down
  auto& mini = cam.addComponent<miniCameraScript>();
  te.frames(1);  // no player yet: it waits, and keeps looking
  EXPECT_EQ(cam.transform().position(), glm::vec3(0, 50, 0));
  GameObject& player = te->world().create("Car");
  player.setTag("Player");
  player.transform().setPosition({10, 2, 30});
  player.transform().setEulerAngles({0, 90, 0});
  for (int i = 0; i < 3; ++i) te.frames(1);  // read back often: no drift at the pole
  EXPECT_EQ(mini.MiniMapTarget.get(), &player.transform());
  glm::vec3 p = cam.transform().position();
  EXPECT_NEAR(glm::distance(p, glm::vec3(10, 50, 30)), 0, 1e-4f);
  glm::quat want = Transform::fromEuler({90, 90, 0});
  EXPECT_NEAR(angleBetween(cam.transform().rotation(), want), 0, 0.01f);

  // FollowCharacter does the same with its own target and never searches.
  GameObject& cam2 = te->world().create("Follow");
  cam2.transform().setPosition({0, 40, 0});
  auto& follow = cam2.addComponent<FollowCharacter>();
  te.frames(1);
  EXPECT_EQ(cam2.transform().position(), glm::vec3(0, 40, 0));
  follow.MainTarget = &player.transform();
  te.frames(1);
  EXPECT_NEAR(glm::distance(cam2.transform().position(), glm::vec3(10, 40, 30)), 0, 1e-4f);
  EXPECT_NEAR(cam2.transform().eulerAngles().y, 90, 0.01f);
}

TEST(TransformAnimators, LookAtObjectFacesTheMainCameraInStuntModeAndTheRaceCameraOtherwise) {
  TestEngine te;
  GameObject& main = te->world().create("Main");
  main.setTag("MainCamera");
  main.transform().setPosition({0, 0, 10});
  GameObject& stunt = te->world().create("Billboard");
  stunt.addComponent<LookAtObject>().stuntmode = true;
  GameObject& race = te->world().create("Banner");
  auto& raceLook = race.addComponent<LookAtObject>();
  te.frames(2);
  EXPECT_NEAR(glm::distance(stunt.transform().forward(), glm::vec3(0, 0, 1)), 0, 1e-4f);
  EXPECT_FALSE(raceLook.target);  // no race yet: waits

  GameObject& raceCam = te->world().create("RaceCam");
  raceCam.transform().setPosition({-10, 0, 0});
  GameObject& car = te->world().create("RaceCar");
  auto& view = te->service<RaceViewpoint>();
  view.playerVehicle = &car;
  view.playerCamera = &raceCam;
  te.frames(2);
  EXPECT_FALSE(raceLook.target);  // the car has no vehicle controller yet
  car.addComponent<VehicleController>();
  te.frames(1);  // found: it starts facing the camera on the next frame
  EXPECT_EQ(raceLook.target.get(), &raceCam);
  te.frames(1);
  EXPECT_NEAR(glm::distance(race.transform().forward(), glm::vec3(-1, 0, 0)), 0, 1e-4f);
}

TEST(TransformAnimators, ScrollersWriteTheirOwnCopyAndSkipAMissingMaterial) {
  TestEngine te;
  auto shared = plain("water");
  GameObject& a = te->world().create("Sea");
  auto& ra = a.addComponent<MeshRenderer>();
  ra.materials = {shared};
  a.addComponent<OffsetMove1>().scrollSpeed = 0.5f;
  GameObject& b = te->world().create("Belt");  // one material: OffsetMove needs two
  b.addComponent<MeshRenderer>().materials = {shared};
  b.addComponent<OffsetMove>();
  te.frames(1);
  te.run(10 - 1 / 60.0);
  EXPECT_NEAR(ra.material(0)->textureOffset().x, 5.0f, 1e-3f);
  EXPECT_EQ(shared->textureOffset(), glm::vec2(0));
  EXPECT_FALSE(b.getComponent<MeshRenderer>()->hasOwnMaterial(1));
}

}  // namespace
}  // namespace sd
