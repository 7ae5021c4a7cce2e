/*
 * Moves a map camera over its target, copying x, z and heading while leaving the height alone. One
 * follower looks for a missing target in the ordinary frame step, and the other relies on being
 * given one.
 */
#include "game/behaviours/minimap_followers.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace sd {

void MinimapFollower::follow(const Transform& target) {
  Transform& camera = transform();
  if (!haveTilt_) {
    glm::vec3 own = camera.eulerAngles();
    tilt_ = glm::vec2(own.x, own.z);
    haveTilt_ = true;
  }
  glm::vec3 p = target.position();
  camera.setPosition(glm::vec3(p.x, camera.position().y, p.z));
  // tilt_.y holds the z angle: own angles (90, 0, 0) and a target heading of 30 give (90, 30, 0).
  camera.setEulerAngles(glm::vec3(tilt_.x, target.eulerAngles().y, tilt_.y));
}

void miniCameraScript::onFrame() {
  if (MiniMapTarget) return;
  if (GameObject* p = world().findWithTag("Player")) MiniMapTarget = &p->transform();
}

void miniCameraScript::onLateFrame() {
  if (Transform* t = MiniMapTarget.get()) follow(*t);
}

void FollowCharacter::onLateFrame() {
  if (Transform* t = MainTarget.get()) follow(*t);
}

SD_COMPONENT(miniCameraScript) {
  t.field("MiniMapTarget", &miniCameraScript::MiniMapTarget);
}
SD_COMPONENT(FollowCharacter) {
  t.field("MainTarget", &FollowCharacter::MainTarget);
}

}  // namespace sd
