// CharacterBody: the driver's visible body, a low-poly figure of eleven capsule
// parts, posed every frame from the Animator on the same object, and the layout
// the Ragdoll builds its physical body from.
//
// Parts (object names): Pelvis, Torso, Head, UpperArmL, ForearmL, UpperArmR,
// ForearmR, ThighL, ShinL, ThighR, ShinR. Each is an object whose origin is the
// part's centre and whose local +Y points up the body in the standing pose
// (toward the shoulder for an arm, the hip for a leg, the crown for the head).
// They live as siblings under a child named "Body" of the character; parts
// missing there (or the whole "Body") are created at start with a capsule
// MeshRenderer in `material` (`skinMaterial` for the head), so a prefab may
// bring its own shapes for any of them. The character's own origin is at its
// feet, facing +Z.
//
// Poses by animator state (layer 0), driven by the state's pose phase: standing
// ("Idle" and anything unknown), walking and running (legs and arms swing once
// per clip), in the air, reaching for the door ("Open Door", "Close Door
// Outside", "Close Door Inside"), climbing in ("Get In": standing to seated),
// climbing out ("Get Out": seated to standing) and seated with the hands on the
// wheel ("Sit"). While the Ragdoll is active the body is left to it.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/gfx/material.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

enum class BodyJoint { None, ConeTwist, Hinge };

struct BodyPartSpec {
  const char* name;
  int parent;         // index of the part it hangs from, -1 for the pelvis
  glm::vec3 center;   // standing pose, character space (feet at 0, facing +Z)
  float radius;       // capsule radius
  float length;       // distance between the capsule's cap centres
  float mass;         // kg
  BodyJoint joint;
  // Joint to the parent: ConeTwist (swing, twist) in degrees; Hinge (low, high) in
  // degrees about the part's local X axis, positive swinging its far end forward.
  float limitA, limitB;
  bool pivotAtTop;    // joint at the part's +Y end (limbs) or its -Y end (torso, head)
};

constexpr int kBodyPartCount = 11;
const std::array<BodyPartSpec, kBodyPartCount>& bodyLayout();
// Index of a part by name, -1 when none.
int bodyPartIndex(std::string_view name);

// A pose: where the pelvis is relative to its standing place, and each part's
// rotation relative to its parent part (the pelvis's relative to the character).
struct BodyPose {
  glm::vec3 pelvisOffset{0.0f};
  std::array<glm::quat, kBodyPartCount> local;
  BodyPose() { local.fill(glm::quat(1, 0, 0, 0)); }
};

// Part centres and rotations in character space for `pose`.
struct BodyFrame {
  std::array<glm::vec3, kBodyPartCount> center;
  std::array<glm::quat, kBodyPartCount> rotation;
};
BodyFrame solveBody(const BodyPose& pose);
BodyPose blendPose(const BodyPose& a, const BodyPose& b, float t);
// The pose for an animator state at a pose phase (0..1), see the header comment.
BodyPose poseForState(std::string_view state, float phase);
// The world point of the joint between part `i` and its parent, for a part at
// the given world centre and rotation.
glm::vec3 bodyPivot(int i, const glm::vec3& center, const glm::quat& rotation);

class Ragdoll;

class CharacterBody : public Component {
 public:
  std::shared_ptr<Material> material;      // clothes
  std::shared_ptr<Material> skinMaterial;  // head; falls back to `material`

  CharacterBody() = default;
  // A copy finds (or makes) the parts of its own object.
  CharacterBody(const CharacterBody& o)
      : Component(o), material(o.material), skinMaterial(o.skinMaterial) {}

  // Finds the part objects, creating the missing ones (idempotent).
  void ensureParts();
  // The part object `i` (nullptr before ensureParts or once destroyed).
  GameObject* part(int i) const { return parts_[i].get(); }
  // Places the parts for `pose` now.
  void applyPose(const BodyPose& pose);

  void onStart() override;
  void onLateFrame() override;

 private:
  std::array<Ref<GameObject>, kBodyPartCount> parts_;
  // A "Cap" child of the character rides on the head, in every pose.
  Ref<GameObject> cap_;
  glm::vec3 capOffset_{0.0f};  // in the head's frame
  glm::quat capTurn_{1, 0, 0, 0};
  void placeCap();
};

}  // namespace sd
