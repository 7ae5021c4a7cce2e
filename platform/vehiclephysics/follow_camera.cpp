/*
 * Places the driving camera and sets its field of view in onLateFrame, from the target car's pose
 * and speed. Changing the target or mode through the setters raises snap_, which makes the next
 * update with a car jump to the wanted pose; otherwise position, rotation and field of view close
 * their gaps exponentially. Without a car the pose is left alone, but the field of view is still
 * clamped and written.
 */
#include "platform/vehiclephysics/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/gfx/camera.h"
#include "engine/registry.h"

namespace sd {

namespace {

// Fraction of the gap to close in dt. Being exponential, it gives the same result however the time
// is split into frames; rate 6 at dt 1/60 closes about 9.5 %, and dt 0 closes nothing.
float approach(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }

}  // namespace

void FollowCamera::setTarget(VehicleController* car) {
  if (target.get() != car) snap_ = true;
  target = car;
}

void FollowCamera::setMode(int m) {
  m %= kModeCount;
  // The remainder keeps the sign of m in C++: -1 % 3 is -1, which becomes 2.
  if (m < 0) m += kModeCount;
  if (m != mode) snap_ = true;
  mode = m;
}

void FollowCamera::onLateFrame() {
  VehicleController* car = target.get();
  // Ordered here because std::clamp below requires lo <= hi, even if the limits are set the wrong
  // way round.
  float lo = std::min(minFov, maxFov), hi = std::max(minFov, maxFov);
  Camera* cam = getComponent<Camera>();
  if (!cam) cam = gameObject().getComponentInChildren<Camera>();
  if (fov_ < 0) fov_ = lo;
  // Someone else zoomed the lens since the last frame (the race nitro's punch):
  // carry on from there rather than jump back.
  if (cam && written_ >= 0 && cam->fieldOfView != written_) fov_ = cam->fieldOfView;
  float dt = deltaTime();
  if (car) {
    Transform& ct = car->transform();
    glm::vec3 carPos = ct.position();
    glm::quat carRot = ct.rotation();
    glm::vec3 fwd = carRot * glm::vec3(0, 0, 1);
    glm::vec3 flat(fwd.x, 0, fwd.z);
    // Keep the last heading while the car points straight up or down.
    if (glm::dot(flat, flat) > 0.01f) heading_ = glm::normalize(flat);

    glm::vec3 wantPos;
    glm::quat wantRot;
    if (mode == 2) {
      wantPos = ct.transformPoint(hoodOffset);
      wantRot = carRot;
    } else {
      float back = mode == 1 ? farDistance : distance;
      float up = mode == 1 ? farHeight : height;
      // With heading (0, 0, 1) the chase camera sits at the car plus (0, 2.4, -6.5), looking along
      // (0, -1.4, 6.5).
      wantPos = carPos - heading_ * back + glm::vec3(0, up, 0);
      glm::vec3 look = carPos + glm::vec3(0, lookHeight, 0) - wantPos;
      wantRot = glm::dot(look, look) > 1e-6f ? lookRotation(look, glm::vec3(0, 1, 0)) : carRot;
    }
    Transform& me = transform();
    if (snap_ || mode == 2) {
      me.setPosition(wantPos);
      me.setRotation(wantRot);
    } else {
      me.setPosition(glm::mix(me.position(), wantPos, approach(positionDamping, dt)));
      me.setRotation(glm::slerp(me.rotation(), wantRot, approach(rotationDamping, dt)));
    }

    float top = std::max(car->maxSpeed, 1.0f);
    // Linear in speed: with limits 50 and 60, half the top speed asks for 55.
    float wantFov = lo + (hi - lo) * std::clamp(car->currentSpeed() / top, 0.0f, 1.0f);
    fov_ = snap_ ? wantFov : fov_ + (wantFov - fov_) * approach(fovDamping, dt);
    // Cleared only when there is a car, so a snap requested without one waits for it.
    snap_ = false;
  }
  // New limits apply at once (the nitro widens them).
  fov_ = std::clamp(fov_, lo, hi);
  if (cam) written_ = cam->fieldOfView = fov_;
}

SD_COMPONENT(FollowCamera) {
  t.field("target", &FollowCamera::target);
  t.field("mode", &FollowCamera::mode);
  t.field("minFov", &FollowCamera::minFov);
  t.field("maxFov", &FollowCamera::maxFov);
  t.field("distance", &FollowCamera::distance);
  t.field("height", &FollowCamera::height);
  t.field("lookHeight", &FollowCamera::lookHeight);
  t.field("farDistance", &FollowCamera::farDistance);
  t.field("farHeight", &FollowCamera::farHeight);
  t.field("hoodOffset", &FollowCamera::hoodOffset);
  t.field("positionDamping", &FollowCamera::positionDamping);
  t.field("rotationDamping", &FollowCamera::rotationDamping);
  t.field("fovDamping", &FollowCamera::fovDamping);
  t.method("setMode", &FollowCamera::setMode);
  t.method("nextMode", &FollowCamera::nextMode);
  t.method("snap", &FollowCamera::snap);
}

}  // namespace sd
