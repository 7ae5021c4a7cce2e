/*
 * Turns props a little each frame. Rotate writes back world angles it keeps itself, while the
 * others pass an angle to rotateLocally, which adds it to the current local rotation.
 */
#include "game/behaviours/rotators.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

void rotateLocally(Transform& t, const glm::vec3& degrees) {
  // Multiplying on the right turns about the object's own axes; on the left it would use the
  // parent's.
  t.setLocalRotation(t.localRotation() * Transform::fromEuler(degrees));
}

void Rotate::onStart() {
  angle_ = transform().eulerAngles();
}

void Rotate::onFrame() {
  // Adds to the stored copy instead of reading angles back, so x and z cannot drift; a 0.02 s
  // frame adds 2 degrees.
  angle_.y += kDegreesPerSecond * deltaTime();
  transform().setEulerAngles(angle_);
}

void RotationCustom::onFrame() {
  rotateLocally(transform(), val * deltaTime());
}

void AutoRotate::onFrame() {
  rotateLocally(transform(), glm::vec3(0, speed * deltaTime(), 0));
}

void rotationScript::onFrame() {
  rotateLocally(transform(), rotation * engine().clock().timeScale());
}

void chooperFan::onFrame() {
  rotateLocally(transform(), glm::vec3(0, Speed, 0));
}

void JetFanRotater::onFrame() {
  rotateLocally(transform(), glm::vec3(0, 0, Speed));
}

SD_COMPONENT(Rotate) {}
SD_COMPONENT(RotationCustom) {
  t.field("val", &RotationCustom::val);
}
SD_COMPONENT(AutoRotate) {
  t.field("speed", &AutoRotate::speed);
}
SD_COMPONENT(rotationScript) {
  t.field("rotation", &rotationScript::rotation);
}
SD_COMPONENT(chooperFan) {
  t.field("Speed", &chooperFan::Speed);
}
SD_COMPONENT(JetFanRotater) {
  t.field("Speed", &JetFanRotater::Speed);
}

}  // namespace sd
