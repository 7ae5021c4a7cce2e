/*
 * Turns the input axes into a movement vector relative to the camera and hands it to the
 * CharacterMovement on the same object every physics step. Disabling the component sends a zero
 * vector, so the last one does not linger.
 */
#include "platform/character/character_input.h"

#include <glm/glm.hpp>

#include "engine/engine.h"
#include "engine/registry.h"
#include "platform/character/character_movement.h"
#include "platform/character/orbit_camera.h"

namespace sd {

void CharacterInput::onStart() {
  if (camera) return;
  for (OrbitCamera* c : world().findAll<OrbitCamera>())
    if (c->target.get() == &transform()) {
      camera = &c->transform();
      break;
    }
}

glm::vec3 CharacterInput::wanted() const {
  const Input& in = input();
  float h = in.getAxis("Horizontal");
  float v = in.getAxis("Vertical");
  glm::vec3 fwd(0, 0, 1), right(1, 0, 0);
  if (Transform* cam = camera.get()) {
    glm::vec3 f = cam->forward();
    f.y = 0;
    // A camera looking straight down has almost no horizontal direction to normalise, so the world
    // axes stay in use.
    if (glm::dot(f, f) > 1e-6f) {
      fwd = glm::normalize(f);
      right = glm::vec3(fwd.z, 0, -fwd.x);  // fwd turned 90 degrees clockwise seen from above
    }
  }
  glm::vec3 move = fwd * v + right * h;
  float len = glm::length(move);
  // Both axes at 1 give length 1.41, cut to 1; a half-pushed stick keeps its 0.5.
  if (len > 1) move /= len;
  if (in.getKey(walkKey)) move *= 0.5f;
  return move;
}

void CharacterInput::onPhysicsStep() {
  if (auto* m = getComponent<CharacterMovement>()) m->move(wanted());
}

void CharacterInput::onDisable() {
  if (auto* m = getComponent<CharacterMovement>()) m->move(glm::vec3(0));
}

SD_COMPONENT(CharacterInput) {
  t.field("camera", &CharacterInput::camera);
}

}  // namespace sd
