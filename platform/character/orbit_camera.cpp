/*
 * Turns player input into orbit angles, then derives the camera's position and rotation from them.
 * Each late frame applies drag and stick through orbit() before place() runs, so the view uses the
 * newest angles. placed_ tells place() whether focus_ is a valid point to glide from; onEnable and
 * snap() clear it to force a jump.
 */
#include "platform/character/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"

namespace sd {

void OrbitCamera::orbit(float dyaw, float dpitch) {
  // fmod keeps the sign, so yaw stays between -360 and 360: 350 + 20 gives 10.
  yaw = std::fmod(yaw + dyaw, 360.0f);
  pitch = std::clamp(pitch + dpitch, minPitch, maxPitch);
}

void OrbitCamera::snap() {
  placed_ = false;
  place(0);
}

void OrbitCamera::onEnable() { placed_ = false; }

void OrbitCamera::onLateFrame() {
  Input& in = input();
  float dt = deltaTime();
  if (dragToOrbit && in.pointerHeld()) {
    glm::vec2 d = in.pointerDelta();
    // Pointer travel is already an amount per frame, so unlike the stick it is not scaled by time.
    orbit(d.x * dragSensitivity, d.y * dragSensitivity);
  }
  // The stick turns by real frame time so the view stays steerable in slow motion.
  float rt = engine().clock().unscaledDeltaTime();
  orbit(in.virtualAxis("LookX") * stickSpeed * rt, -in.virtualAxis("LookY") * stickSpeed * rt);
  place(dt);
}

void OrbitCamera::place(float dt) {
  Transform* t = target.get();
  if (!t) return;
  glm::vec3 want = t->position() + glm::vec3(0, height, 0);
  if (!placed_ || followSharpness <= 0) {
    focus_ = want;
    placed_ = true;
  } else {
    // Frame-rate independent exponential catch-up.
    float k = 1.0f - std::exp(-followSharpness * dt);
    // At sharpness 12 and 60 frames per second k is about 0.18; it stays below 1, so a long frame
    // cannot overshoot.
    focus_ += (want - focus_) * k;
  }
  glm::quat rot = Transform::fromEuler({pitch, yaw, 0});
  glm::vec3 back = -(rot * glm::vec3(0, 0, 1));
  float d = distance;
  // Only a scene that has physics is checked (no world is made for the camera).
  PhysicsWorld* pw = avoidWalls ? engine().findService<PhysicsWorld>() : nullptr;
  RaycastHit hit;
  // A hit at 2 m puts the camera at 1.8, and one at 0.3 m is held at minDistance. The inner min
  // keeps the clamp's bounds in order when distance is the smaller.
  if (pw && pw->raycast(focus_, back, distance, hit, t->gameObject().getComponentInParent<RigidBody>()))
    d = std::clamp(hit.distance - 0.2f, std::min(minDistance, distance), distance);
  glm::vec3 pos = focus_ + back * d;
  // Keep the lens above the character's feet level when looking up from below.
  pos.y = std::max(pos.y, t->position().y + 0.2f);
  transform().setPosition(pos);
  // The direction is taken again from the final position, since raising pos.y above means rot may
  // no longer point at focus_. If the two points coincide, the old rotation stays.
  glm::vec3 look = focus_ - pos;
  if (glm::dot(look, look) > 1e-8f) {
    look = glm::normalize(look);
    float lookYaw = glm::degrees(std::atan2(look.x, look.z));
    float lookPitch = glm::degrees(std::asin(std::clamp(-look.y, -1.0f, 1.0f)));
    transform().setRotation(Transform::fromEuler({lookPitch, lookYaw, 0}));
  }
}

SD_COMPONENT(OrbitCamera) {
  t.field("target", &OrbitCamera::target);
  t.field("distance", &OrbitCamera::distance);
  t.field("height", &OrbitCamera::height);
  t.field("yaw", &OrbitCamera::yaw);
  t.field("pitch", &OrbitCamera::pitch);
  t.field("minPitch", &OrbitCamera::minPitch);
  t.field("maxPitch", &OrbitCamera::maxPitch);
  t.field("dragSensitivity", &OrbitCamera::dragSensitivity);
  t.field("stickSpeed", &OrbitCamera::stickSpeed);
  t.field("dragToOrbit", &OrbitCamera::dragToOrbit);
  t.field("followSharpness", &OrbitCamera::followSharpness);
  t.field("minDistance", &OrbitCamera::minDistance);
  t.field("avoidWalls", &OrbitCamera::avoidWalls);
  t.method("snap", &OrbitCamera::snap);
}

}  // namespace sd
