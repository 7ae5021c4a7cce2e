/*
 * Turns two input axes into a rotation and then a step of the object, both scaled by frame time.
 */
#include "game/vehicle/player.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

void Player::onFrame() {
  Input& in = input();
  float h = in.getAxis("Horizontal");
  float v = in.getAxis("Vertical");
  float dt = deltaTime();
  Transform& t = transform();
  t.setLocalRotation(t.localRotation() *
                     glm::angleAxis(glm::radians(h * turningSpeed * dt), glm::vec3(0, 1, 0)));
  // forward() is read after the new rotation is set, so the step follows this frame's heading.
  t.setPosition(t.position() + t.forward() * (v * movementSpeed * dt));
}

SD_COMPONENT(Player) {
  t.field("movementSpeed", &Player::movementSpeed);
  t.field("turningSpeed", &Player::turningSpeed);
}

}  // namespace sd
