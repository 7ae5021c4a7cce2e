// Position, rotation and scale of a GameObject, local to its parent.
//
// Conventions: Y is up, +Z is an object's forward, angles are in degrees. Euler
// angles (x = pitch, y = heading, z = roll) compose as R = Ry(y) * Rx(x) * Rz(z).
#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/handle.h"

namespace sd {

class GameObject;

class Transform : public HandleTarget {
 public:
  explicit Transform(GameObject& owner);

  GameObject& gameObject() const { return *owner_; }

  // Local pose (relative to the parent).
  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  // Setting the pose it already has changes nothing (no new stamp).
  void setLocalPosition(const glm::vec3& p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    touch();
  }
  void setLocalRotation(const glm::quat& q) {
    const glm::quat n = glm::normalize(q);
    if (n == localRotation_) return;
    localRotation_ = n;
    touch();
  }
  void setLocalScale(const glm::vec3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    touch();
  }
  glm::vec3 localEulerAngles() const;
  void setLocalEulerAngles(const glm::vec3& degrees);

  // World pose. Setting keeps the parent and changes the local pose.
  glm::vec3 position() const;
  glm::quat rotation() const;
  void setPosition(const glm::vec3& world);
  void setRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const;
  void setEulerAngles(const glm::vec3& degrees);
  glm::mat4 worldMatrix() const;
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 transformPoint(const glm::vec3& local) const;
  glm::vec3 inverseTransformPoint(const glm::vec3& world) const;

  // Hierarchy (kept on the GameObject; these forward to it).
  Transform* parent() const;
  // Re-parents; with keepWorldPose the world pose is unchanged (the local pose is
  // recomputed), otherwise the local pose is kept. nullptr means the scene root.
  void setParent(Transform* parent, bool keepWorldPose = true);
  int childCount() const;
  Transform* child(int index) const;

  // A stamp from one counter shared by the world's transforms, renewed whenever this
  // transform's local pose is set or its parent changes. While the largest
  // stamp along an object's chain of parents stays the same, nothing that
  // decides its world pose was touched (physics skips such objects).
  uint64_t version() const { return version_; }
  void touch();

  static glm::quat fromEuler(const glm::vec3& degrees);
  static glm::vec3 toEuler(const glm::quat& q);

 private:
  GameObject* owner_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1.0f};
  uint64_t version_;
};

// Moves `current` toward `target` by at most `maxDelta`; lands exactly on it once within.
glm::vec3 moveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta);
// Turns `current` toward `target` by at most `maxDegrees`; lands exactly on it once within.
glm::quat rotateTowards(const glm::quat& current, const glm::quat& target, float maxDegrees);
// A rotation whose +Z (forward) points along `forward`, with `up` as near up as
// it can be (cameras look along their +Z).
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
// Angle between two rotations in degrees.
float angleBetween(const glm::quat& a, const glm::quat& b);

}  // namespace sd
