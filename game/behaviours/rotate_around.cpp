/*
 * Circles the target by applying one small turn per frame to both position and orientation.
 */
#include "game/behaviours/rotate_around.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace sd {

void Rotate_Around::onStart() {
  if (GameObject* p = world().findWithTag("Player")) target = p;
}

void Rotate_Around::onFrame() {
  GameObject* t = target.get();
  if (!t) return;
  glm::quat turn = glm::angleAxis(glm::radians(Rotate_speed * deltaTime()), glm::vec3(0, 1, 0));
  glm::vec3 centre = t->transform().position();
  // Turning the offset about the vertical keeps its length and height: from (5, 2, 0), a quarter
  // turn gives (0, 2, -5).
  transform().setPosition(centre + turn * (transform().position() - centre));
  transform().setRotation(turn * transform().rotation());
}

SD_COMPONENT(Rotate_Around) {
  t.field("target", &Rotate_Around::target);
  t.field("Rotate_speed", &Rotate_Around::Rotate_speed);
}

}  // namespace sd
