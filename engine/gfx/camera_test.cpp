#include "engine/gfx/camera.h"

#include <gtest/gtest.h>

#include "engine/gfx/light.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

TEST(Camera, ProjectsRightAsRightAndUpAsUp) {
  testing::TestEngine e;
  auto& cam = e->world().create("Cam").addComponent<Camera>();
  cam.transform().setPosition({0, 2, -10});
  struct Case {
    glm::vec3 world;
    float x, y;  // expected sign relative to the centre (+x right, +y down)
  };
  const Case cases[] = {{{0, 2, 0}, 0, 0}, {{3, 2, 0}, 1, 0}, {{0, 4, 0}, 0, -1}, {{-3, 1, 0}, -1, 1}};
  for (auto& c : cases) {
    glm::vec3 s = cam.worldToScreenPoint(c.world, 1280, 720);
    EXPECT_NEAR(s.z, 10, 1e-4f);
    auto sign = [](float v) { return std::abs(v) < 1e-3f ? 0.0f : (v > 0 ? 1.0f : -1.0f); };
    EXPECT_EQ(sign(s.x - 640), c.x) << s.x;
    EXPECT_EQ(sign(s.y - 360), c.y) << s.y;
  }
  // Turned to look along +X, a point on +X is straight ahead.
  cam.transform().setEulerAngles({0, 90, 0});
  glm::vec3 s = cam.worldToScreenPoint({20, 2, -10}, 100, 100);
  EXPECT_NEAR(s.x, 50, 1e-3f);
  EXPECT_NEAR(s.z, 20, 1e-3f);
}

TEST(Camera, MainIsTheHighestLiveScreenCamera) {
  testing::TestEngine e;
  auto& a = e->world().create("A").addComponent<Camera>();
  auto& b = e->world().create("B").addComponent<Camera>();
  auto& map = e->world().create("Map").addComponent<Camera>();
  b.depth = 2;
  map.depth = 9;
  map.targetTexture = "MiniMap";
  EXPECT_EQ(Camera::main(), &b);
  b.gameObject().setActive(false);
  EXPECT_EQ(Camera::main(), &a);
  a.setEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  ASSERT_EQ(Camera::textureCameras().size(), 1u);
  EXPECT_EQ(Camera::textureCameras()[0], &map);

  EXPECT_EQ(Light::sun(), nullptr);
  auto& sun = e->world().create("Sun").addComponent<Light>();
  sun.transform().setEulerAngles({90, 0, 0});
  EXPECT_EQ(Light::sun(), &sun);
  EXPECT_NEAR(sun.direction().y, -1, 1e-5f);
  // A light switched on later (a track with its own sun) lights the scene until it goes.
  GameObject& track = e->world().create("Track", nullptr, false);
  auto& trackSun = track.addComponent<Light>();
  EXPECT_EQ(Light::sun(), &sun);
  track.setActive(true);
  EXPECT_EQ(Light::sun(), &trackSun);
  track.setActive(false);
  EXPECT_EQ(Light::sun(), &sun);
}

}  // namespace
}  // namespace sd
