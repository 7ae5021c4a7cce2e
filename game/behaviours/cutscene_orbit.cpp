/*
 * Places its object on a circle round a target in each late frame and turns it to face a point one
 * unit above the target's origin. Enabling takes the starting angle from the target's heading and
 * then runs one late step at once, so the first pose does not wait for the next frame.
 */
#include "game/behaviours/cutscene_orbit.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/registry.h"
#include "game/play/game_manager.h"

namespace sd {

namespace {
Transform* orbitTarget(const Ref<Transform>& t) {
  if (t) return t.get();
  if (GameManager* gm = GameManager::instance.get(); gm && gm->player) return &gm->player->transform();
  return nullptr;
}
}  // namespace

void CutsceneOrbit::onEnable() {
  // Start behind the car, so the cut opens on its tail and swings round.
  if (Transform* t = orbitTarget(target)) {
    glm::vec3 back = -t->forward();
    // Measured from +Z towards +X, matching the sin and cos in onLateFrame: a car facing +Z gives
    // half a turn, which puts the eye at -radius on z.
    angle_ = glm::degrees(std::atan2(back.x, back.z));
  }
  onLateFrame();
}

void CutsceneOrbit::onLateFrame() {
  Transform* t = orbitTarget(target);
  if (!t) return;
  angle_ += degreesPerSecond * deltaTime();
  float a = glm::radians(angle_);
  glm::vec3 centre = t->position() + glm::vec3(0, 1.0f, 0);
  glm::vec3 eye = centre + glm::vec3(std::sin(a) * radius, height, std::cos(a) * radius);
  transform().setPosition(eye);
  glm::vec3 dir = glm::normalize(centre - eye);
  transform().setRotation(lookRotation(dir));
}

SD_COMPONENT(CutsceneOrbit) {
  t.field("target", &CutsceneOrbit::target);
  t.field("radius", &CutsceneOrbit::radius);
  t.field("height", &CutsceneOrbit::height);
  t.field("degreesPerSecond", &CutsceneOrbit::degreesPerSecond);
}

}  // namespace sd
