#include "platform/character/character_body.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/animator.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "platform/character/ragdoll.h"

namespace sd {

namespace {

enum Part { Pelvis, Torso, Head, UpperArmL, ForearmL, UpperArmR, ForearmR, ThighL, ShinL, ThighR, ShinR };

glm::quat rx(float deg) { return glm::angleAxis(glm::radians(deg), glm::vec3(1, 0, 0)); }
glm::quat rz(float deg) { return glm::angleAxis(glm::radians(deg), glm::vec3(0, 0, 1)); }

float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Standing place of the joint of part i (character space).
glm::vec3 standingPivot(int i) {
  const BodyPartSpec& s = bodyLayout()[i];
  float h = s.length * 0.5f + s.radius;
  return s.center + glm::vec3(0, s.pivotAtTop ? h : -h, 0);
}

BodyPose stride(float phase, float legSwing, float armSwing, float lean) {
  BodyPose p;
  float s = std::sin(2 * std::numbers::pi_v<float> * phase);
  p.local[Torso] = rx(lean);
  p.local[ThighL] = rx(-legSwing * s);
  p.local[ThighR] = rx(legSwing * s);
  // Positive about X swings a hanging part's lower end backwards: the knee bends.
  p.local[ShinL] = rx(legSwing * 0.6f * (0.5f + 0.5f * std::max(0.0f, s)));
  p.local[ShinR] = rx(legSwing * 0.6f * (0.5f + 0.5f * std::max(0.0f, -s)));
  p.local[UpperArmL] = rx(armSwing * s);
  p.local[UpperArmR] = rx(-armSwing * s);
  p.local[ForearmL] = rx(-20);
  p.local[ForearmR] = rx(-20);
  return p;
}

BodyPose seated() {
  BodyPose p;
  p.pelvisOffset = {0, -0.42f, -0.05f};
  p.local[Torso] = rx(-8);
  p.local[ThighL] = rx(-90);
  p.local[ThighR] = rx(-90);
  p.local[ShinL] = rx(90);
  p.local[ShinR] = rx(90);
  // Hands on the wheel.
  p.local[UpperArmL] = rx(-55);
  p.local[UpperArmR] = rx(-55);
  p.local[ForearmL] = rx(-35);
  p.local[ForearmR] = rx(-35);
  return p;
}

// The right hand reaching for the door handle, by `amount` 0..1.
BodyPose reach(BodyPose p, float amount) {
  p.local[UpperArmR] = glm::slerp(p.local[UpperArmR], rx(-75) * rz(15), amount);
  p.local[ForearmR] = glm::slerp(p.local[ForearmR], rx(-15), amount);
  return p;
}

}  // namespace

const std::array<BodyPartSpec, kBodyPartCount>& bodyLayout() {
  using J = BodyJoint;
  static const std::array<BodyPartSpec, kBodyPartCount> layout = {{
      {"Pelvis", -1, {0, 0.95f, 0}, 0.14f, 0.12f, 11, J::None, 0, 0, false},
      {"Torso", Pelvis, {0, 1.30f, 0}, 0.16f, 0.28f, 18, J::ConeTwist, 30, 20, false},
      {"Head", Torso, {0, 1.72f, 0}, 0.11f, 0.06f, 5, J::ConeTwist, 40, 40, false},
      {"UpperArmL", Torso, {-0.24f, 1.34f, 0}, 0.055f, 0.20f, 2, J::ConeTwist, 80, 30, true},
      {"ForearmL", UpperArmL, {-0.24f, 1.05f, 0}, 0.05f, 0.20f, 1.5f, J::Hinge, -5, 130, true},
      {"UpperArmR", Torso, {0.24f, 1.34f, 0}, 0.055f, 0.20f, 2, J::ConeTwist, 80, 30, true},
      {"ForearmR", UpperArmR, {0.24f, 1.05f, 0}, 0.05f, 0.20f, 1.5f, J::Hinge, -5, 130, true},
      {"ThighL", Pelvis, {-0.10f, 0.70f, 0}, 0.075f, 0.32f, 7, J::ConeTwist, 50, 20, true},
      {"ShinL", ThighL, {-0.10f, 0.27f, 0}, 0.06f, 0.30f, 4, J::Hinge, -130, 5, true},
      {"ThighR", Pelvis, {0.10f, 0.70f, 0}, 0.075f, 0.32f, 7, J::ConeTwist, 50, 20, true},
      {"ShinR", ThighR, {0.10f, 0.27f, 0}, 0.06f, 0.30f, 4, J::Hinge, -130, 5, true},
  }};
  return layout;
}

int bodyPartIndex(std::string_view name) {
  for (int i = 0; i < kBodyPartCount; ++i)
    if (name == bodyLayout()[i].name) return i;
  return -1;
}

glm::vec3 bodyPivot(int i, const glm::vec3& center, const glm::quat& rotation) {
  const BodyPartSpec& s = bodyLayout()[i];
  float h = s.length * 0.5f + s.radius;
  return center + rotation * glm::vec3(0, s.pivotAtTop ? h : -h, 0);
}

BodyFrame solveBody(const BodyPose& pose) {
  BodyFrame f;
  const auto& L = bodyLayout();
  // Parents come before their children in the layout.
  for (int i = 0; i < kBodyPartCount; ++i) {
    int p = L[i].parent;
    if (p < 0) {
      f.center[i] = L[i].center + pose.pelvisOffset;
      f.rotation[i] = pose.local[i];
      continue;
    }
    glm::vec3 pivotStand = standingPivot(i);
    glm::vec3 pivot = f.center[p] + f.rotation[p] * (pivotStand - L[p].center);
    f.rotation[i] = f.rotation[p] * pose.local[i];
    f.center[i] = pivot + f.rotation[i] * (L[i].center - pivotStand);
  }
  return f;
}

BodyPose blendPose(const BodyPose& a, const BodyPose& b, float t) {
  BodyPose out;
  out.pelvisOffset = glm::mix(a.pelvisOffset, b.pelvisOffset, t);
  for (int i = 0; i < kBodyPartCount; ++i) out.local[i] = glm::slerp(a.local[i], b.local[i], t);
  return out;
}

BodyPose poseForState(std::string_view state, float phase) {
  float bump = std::sin(std::numbers::pi_v<float> * std::clamp(phase, 0.0f, 1.0f));
  if (state == "Walk") return stride(phase, 25, 20, 4);
  if (state == "Run") return stride(phase, 45, 35, 12);
  if (state == "Airborne") {
    BodyPose p = stride(0.25f, 15, 0, 0);
    p.local[UpperArmL] = rz(-45);
    p.local[UpperArmR] = rz(45);
    return p;
  }
  if (state == "Open Door" || state == "Close Door Outside") return reach(BodyPose{}, bump);
  if (state == "Get In") return blendPose(BodyPose{}, seated(), smooth(phase));
  if (state == "Close Door Inside") return reach(seated(), bump);
  if (state == "Sit") return seated();
  if (state == "Get Out") return blendPose(seated(), BodyPose{}, smooth(phase));
  return BodyPose{};  // Idle, Drive Car and anything unknown: standing
}

// --- CharacterBody ---------------------------------------------------------------

void CharacterBody::ensureParts() {
  GameObject* body = gameObject().find("Body");
  // A MeshRenderer on "Body" itself (no mesh of its own) carries the outfit the
  // level dresses the driver in; parts made here wear it.
  std::shared_ptr<Material> clothes = material;
  if (body)
    if (auto* dress = body->getComponent<MeshRenderer>())
      if (auto m = dress->sharedMaterial(0)) clothes = m;
  for (int i = 0; i < kBodyPartCount; ++i) {
    if (parts_[i]) continue;
    const BodyPartSpec& s = bodyLayout()[i];
    if (body) {
      if (GameObject* o = body->find(s.name)) {
        parts_[i] = o;
        continue;
      }
    } else {
      body = &world().create("Body", &gameObject());
    }
    GameObject& o = world().create(s.name, body);
    o.transform().setLocalPosition(s.center);
    GameObject& shape = world().create("Shape", &o);
    shape.transform().setLocalScale({2 * s.radius, s.length * 0.5f + s.radius, 2 * s.radius});
    auto& mr = shape.addComponent<MeshRenderer>();
    mr.setMesh(i == Head ? "sphere" : "capsule");
    if (i == Head) shape.transform().setLocalScale(glm::vec3(2 * s.radius + s.length * 0.5f));
    auto m = (i == Head && skinMaterial) ? skinMaterial : clothes;
    if (m) mr.setSharedMaterial(0, m);
    parts_[i] = &o;
  }
  // The cap keeps where it sits on the standing head; from then on it follows the
  // head (sitting in a car, falling limp), so it never floats where the head was.
  if (!cap_ && parts_[Head])
    if (GameObject* cap = gameObject().find("Cap")) {
      const Transform& head = parts_[Head]->transform();
      cap_ = cap;
      capOffset_ = head.inverseTransformPoint(cap->transform().position());
      capTurn_ = glm::inverse(head.rotation()) * cap->transform().rotation();
    }
}

void CharacterBody::placeCap() {
  GameObject* cap = cap_.get();
  GameObject* head = parts_[Head].get();
  if (!cap || !head) return;
  cap->transform().setPosition(head->transform().transformPoint(capOffset_));
  cap->transform().setRotation(head->transform().rotation() * capTurn_);
}

namespace {

// The newest transform stamp along `t`'s chain of parents: while it stays, no
// pose that decides t's world pose has been set.
uint64_t chainStamp(const Transform& t) {
  uint64_t v = 0;
  for (const Transform* x = &t; x; x = x->parent()) v = std::max(v, x->version());
  return v;
}

// A transform's world pose and its inverse, worked out once for every part that
// uses it and again only when something along its chain is set. The products
// are the ones Transform's own world-pose calls make, so the parts land exactly
// where setPosition / setRotation would put them.
struct PoseOnce {
  const Transform* of = nullptr;
  uint64_t stamp = 0;
  glm::mat4 world{1.0f}, toLocal{1.0f};
  glm::quat rotation{1, 0, 0, 0}, toLocalRotation{1, 0, 0, 0};

  void look(const Transform& t, bool inverse) {
    const uint64_t now = chainStamp(t);
    if (of == &t && stamp == now) return;
    of = &t;
    stamp = now;
    world = t.worldMatrix();
    rotation = t.rotation();
    if (inverse) {
      toLocal = glm::inverse(world);
      toLocalRotation = glm::inverse(rotation);
    }
  }
};

}  // namespace

void CharacterBody::applyPose(const BodyPose& pose) {
  ensureParts();
  BodyFrame f = solveBody(pose);
  PoseOnce self, parent;
  for (int i = 0; i < kBodyPartCount; ++i) {
    GameObject* o = parts_[i].get();
    if (!o) continue;
    self.look(transform(), false);
    const glm::vec3 position = glm::vec3(self.world * glm::vec4(f.center[i], 1));
    const glm::quat rotation = self.rotation * f.rotation[i];
    Transform& t = o->transform();
    if (Transform* up = t.parent()) {
      parent.look(*up, true);
      t.setLocalPosition(glm::vec3(parent.toLocal * glm::vec4(position, 1)));
      t.setLocalRotation(parent.toLocalRotation * rotation);
    } else {
      t.setLocalPosition(position);
      t.setLocalRotation(rotation);
    }
  }
  placeCap();
}

void CharacterBody::onStart() { ensureParts(); }

void CharacterBody::onLateFrame() {
  if (auto* rd = getComponent<Ragdoll>(); rd && rd->active()) {
    placeCap();
    return;
  }
  auto* anim = getComponent<Animator>();
  if (anim && anim->controller)
    applyPose(poseForState(anim->currentStateName(), anim->posePhase()));
  else
    applyPose(BodyPose{});
}

SD_COMPONENT(CharacterBody) {
  t.field("material", &CharacterBody::material);
  t.field("skinMaterial", &CharacterBody::skinMaterial);
}

}  // namespace sd
