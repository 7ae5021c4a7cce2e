/*
 * Reads pose records from scene data and plays them on the object's transform. Each apply()
 * compares the Animator's layer 0 state and change count with the last ones seen; a difference
 * captures the start values and selects a pose. Later calls blend from those fixed start values,
 * so progress depends only on the Animator's phase, until the landing clears the selection.
 */
#include "engine/animator_pose.h"

#include <algorithm>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/transform.h"

namespace sd {

namespace {

// The optional is set only after the codec returns, so a read that throws leaves it as it was.
void readVec(std::optional<glm::vec3>& out, const Value& v, LoadContext& ctx) {
  glm::vec3 x;
  FieldCodec<glm::vec3>::read(x, v, ctx);
  out = x;
}

// Reads the members of `v` named in `keys`, refusing any other.
template <class F>
void readMembers(const Value& v, const char* keys, F&& member) {
  if (!v.isObject()) detail::wrongType(v, "object");
  for (const auto& [key, item] : v.members()) {
    try {
      if (!member(key, item)) throw LoadError(std::string("unknown key (") + keys + ")");
    } catch (const LoadError& e) {
      // Each nesting level puts its key in front: a stray "heading" inside "from" ends up as
      // "from: heading: unknown key (position, rotation, scale)".
      throw LoadError(key + ": " + e.what());
    }
  }
}

float smoothstep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

}  // namespace

void FieldCodec<AnimatorStatePose>::read(AnimatorStatePose& out, const Value& v, LoadContext& ctx) {
  // Position and rotation default to zero, a valid value, so only these flags can tell a missing
  // key.
  bool hasState = false, hasPosition = false, hasRotation = false;
  readMembers(v, "state, position, rotation, scale, from", [&](const std::string& key, const Value& item) {
    if (key == "state") {
      FieldCodec<std::string>::read(out.state, item, ctx);
      hasState = true;
    } else if (key == "position") {
      FieldCodec<glm::vec3>::read(out.position, item, ctx);
      hasPosition = true;
    } else if (key == "rotation") {
      FieldCodec<glm::vec3>::read(out.rotation, item, ctx);
      hasRotation = true;
    } else if (key == "scale") {
      readVec(out.scale, item, ctx);
    } else if (key == "from") {
      readMembers(item, "position, rotation, scale", [&](const std::string& k, const Value& part) {
        if (k == "position") readVec(out.fromPosition, part, ctx);
        else if (k == "rotation") readVec(out.fromRotation, part, ctx);
        else if (k == "scale") readVec(out.fromScale, part, ctx);
        else return false;
        return true;
      });
    } else {
      return false;
    }
    return true;
  });
  if (!hasState || out.state.empty()) throw LoadError("a pose needs a \"state\"");
  if (!hasPosition || !hasRotation)
    throw LoadError("pose of '" + out.state + "' needs a \"position\" and a \"rotation\"");
  // apply() writes the scale only when a target exists, so a start scale alone would have no
  // effect.
  if (out.fromScale && !out.scale)
    throw LoadError("pose of '" + out.state + "' has a \"from\" scale but no \"scale\"");
}

// The first match wins if a state is listed twice. The result points into `poses` and is valid
// only until that vector changes.
const AnimatorStatePose* AnimatorPose::find(const std::string& state) const {
  for (const auto& p : poses)
    if (p.state == state) return &p;
  return nullptr;
}

void AnimatorPose::checkStates() {
  const Animator* anim = getComponent<Animator>();
  if (!anim || !anim->controller || anim->controller.get() == checkedController_) return;
  // Remembering the controller keeps missing names from being logged every frame; poses added
  // later go unchecked while it stays the same.
  checkedController_ = anim->controller.get();
  const AnimatorLayer& layer = anim->controller->layers[0];
  for (const auto& p : poses)
    if (layer.findState(p.state) < 0)
      logError("AnimatorPose on '" + gameObject().name() + "': controller '" + anim->controller->name +
               "' has no state '" + p.state + "'");
}

void AnimatorPose::apply() {
  Animator* anim = getComponent<Animator>();
  if (!anim || !anim->controller) return;
  checkStates();
  Transform& t = transform();

  const std::string& state = anim->currentStateName(0);
  const int changes = anim->stateChanges(0);
  // The count catches a replay of the same state, which leaves the name unchanged.
  if (state != seenState_ || changes != seenChanges_) {
    // A state was entered: start its move from where the transform is, or its "from" pose.
    seenState_ = state;
    seenChanges_ = changes;
    const AnimatorStatePose* p = find(state);
    // Kept as an index so that growing `poses` mid-move is harmless; removing or reordering
    // entries is not.
    active_ = p ? static_cast<int>(p - poses.data()) : -1;
    if (p) {
      startPosition_ = p->fromPosition.value_or(t.localPosition());
      startRotation_ = p->fromRotation ? Transform::fromEuler(*p->fromRotation) : t.localRotation();
      startScale_ = p->fromScale.value_or(t.localScale());
    }
  }
  if (active_ < 0) return;

  const AnimatorStatePose& p = poses[active_];
  const float phase = anim->normalizedTime(0);
  const glm::quat target = Transform::fromEuler(p.rotation);
  // Tested after the capture above, so a state first seen at phase 1 or later still lands.
  if (phase >= 1) {
    t.setLocalPosition(p.position);
    t.setLocalRotation(target);
    if (p.scale) t.setLocalScale(*p.scale);
    active_ = -1;  // landed: from now on the transform is left to others
    return;
  }
  const float s = smoothstep(phase);
  t.setLocalPosition(glm::mix(startPosition_, p.position, s));
  // slerp takes the shorter arc: from yaw 0 to 215 it turns 145 degrees the other way.
  t.setLocalRotation(glm::slerp(startRotation_, target, s));
  if (p.scale) t.setLocalScale(glm::mix(startScale_, *p.scale, s));
}

SD_COMPONENT(AnimatorPose) {
  t.field("poses", &AnimatorPose::poses);
}

}  // namespace sd
