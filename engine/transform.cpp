#include "engine/transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/object.h"
#include "engine/world.h"

namespace sd {

Transform::Transform(GameObject& owner) : owner_(&owner), version_(owner.world().nextTransformStamp()) {}

void Transform::touch() { version_ = owner_->world().nextTransformStamp(); }

glm::quat Transform::fromEuler(const glm::vec3& d) {
  glm::vec3 r = glm::radians(d);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::toEuler(const glm::quat& q) {
  // Inverse of R = Ry(y) Rx(x) Rz(z).
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  glm::vec3 e = glm::degrees(glm::vec3(x, y, z));
  for (int i = 0; i < 3; ++i)
    if (e[i] < 0) e[i] += 360.0f;
  return e;
}

glm::vec3 Transform::localEulerAngles() const { return toEuler(localRotation_); }
void Transform::setLocalEulerAngles(const glm::vec3& d) { setLocalRotation(fromEuler(d)); }

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

glm::mat4 Transform::worldMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                glm::scale(glm::mat4(1), localScale_);
  if (Transform* p = parent()) return p->worldMatrix() * m;
  return m;
}

glm::vec3 Transform::position() const {
  if (Transform* p = parent()) return p->transformPoint(localPosition_);
  return localPosition_;
}

glm::quat Transform::rotation() const {
  if (Transform* p = parent()) return p->rotation() * localRotation_;
  return localRotation_;
}

glm::vec3 Transform::lossyScale() const {
  if (Transform* p = parent()) return p->lossyScale() * localScale_;
  return localScale_;
}

void Transform::setPosition(const glm::vec3& w) {
  if (Transform* p = parent())
    setLocalPosition(p->inverseTransformPoint(w));
  else
    setLocalPosition(w);
}

void Transform::setRotation(const glm::quat& w) {
  if (Transform* p = parent())
    setLocalRotation(glm::inverse(p->rotation()) * w);
  else
    setLocalRotation(w);
}

glm::vec3 Transform::eulerAngles() const { return toEuler(rotation()); }
void Transform::setEulerAngles(const glm::vec3& d) { setRotation(fromEuler(d)); }

glm::vec3 Transform::transformPoint(const glm::vec3& local) const {
  return glm::vec3(worldMatrix() * glm::vec4(local, 1));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(worldMatrix()) * glm::vec4(world, 1));
}

void Transform::setParent(Transform* parent, bool keepWorldPose) {
  owner_->setParent(parent ? &parent->gameObject() : nullptr, keepWorldPose);
}

int Transform::childCount() const { return static_cast<int>(owner_->children().size()); }

Transform* Transform::child(int index) const {
  GameObject* c = owner_->child(index);
  return c ? &c->transform() : nullptr;
}

glm::vec3 moveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta) {
  glm::vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDelta || len == 0.0f) return target;
  return current + d / len * maxDelta;
}

glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
  glm::vec3 f = glm::normalize(forward);
  glm::vec3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-8f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  glm::vec3 u = glm::cross(f, r);
  return glm::quat_cast(glm::mat3(r, u, f));
}

float angleBetween(const glm::quat& a, const glm::quat& b) {
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}

glm::quat rotateTowards(const glm::quat& current, const glm::quat& target, float maxDegrees) {
  float angle = angleBetween(current, target);
  if (angle <= maxDegrees || angle < 1e-4f) return target;
  return glm::slerp(current, target, maxDegrees / angle);
}

}  // namespace sd
