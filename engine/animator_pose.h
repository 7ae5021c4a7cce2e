// AnimatorPose: moves an object's transform with the state of its Animator.
//
// The Animator (engine/animator.h) only keeps states and times; this component
// gives chosen states of layer 0 a pose. For each listed state it holds a
// target local position, local rotation (euler degrees) and, optionally, a
// local scale. While the Animator is in such a state the transform travels from
// where the state started to the target, eased with a smoothstep over the
// state's clip: the phase is the Animator's normalised time clamped to 0..1, so
// the move follows game time exactly as the Animator does (slower at time
// scale 0.3, frozen at 0, over `length / speed` seconds of the clip) and this
// component never keeps time of its own. At phase 1 the transform is set
// exactly on the target and then left alone, so others may move it afterwards.
//
//   * Where a state starts: the local pose the transform had when the state was
//     entered, or, part by part, the state's "from" pose (a slot that drops in
//     from 2.5 m above gives a "from" position only; its rotation and scale
//     start where they are).
//   * A state is entered whenever the Animator changes state, including play()
//     of the state it is already in and a restart on enable: the move restarts.
//   * States without an entry leave the transform alone (an interrupted move
//     stops where it is). Without a scale the scale is never written.
//   * The pose is applied in onLateFrame, after the Animator advanced in the
//     physics step or the frame, so it never lags by a frame and the order of
//     components on the object does not matter. apply() does the same on call.
//   * A pose naming a state the Animator's controller lacks is logged once.
//
// Scene field:
//   {"type": "AnimatorPose", "poses": [
//     {"state": "Playerin", "position": [0, 0.36, 0], "rotation": [0, 215, 0],
//      "from": {"position": [0, 2.86, 0]}},
//     {"state": "Playerout", "position": [0, -3, 0], "rotation": [0, 215, 0],
//      "scale": [0, 0, 0]}]}
// "state", "position" and "rotation" are required; "scale" and "from" (with any
// of "position", "rotation", "scale") are optional; other keys are refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/object.h"
#include "engine/registry.h"

namespace sd {

// The pose of one Animator state.
struct AnimatorStatePose {
  std::string state;
  glm::vec3 position{0.0f};
  glm::vec3 rotation{0.0f};          // euler degrees
  std::optional<glm::vec3> scale;    // absent: the scale is left alone
  // Where the state starts, part by part; an absent part starts from the
  // transform's pose on entering the state.
  std::optional<glm::vec3> fromPosition;
  std::optional<glm::vec3> fromRotation;  // euler degrees
  std::optional<glm::vec3> fromScale;     // used only with `scale`
};

template <>
struct FieldCodec<AnimatorStatePose> {
  static void read(AnimatorStatePose& out, const Value& v, LoadContext& ctx);
};

class AnimatorPose : public Component {
 public:
  std::vector<AnimatorStatePose> poses;

  // Brings the transform up to date with the Animator's current state and time.
  void apply();
  void onLateFrame() override { apply(); }

 private:
  const AnimatorStatePose* find(const std::string& state) const;
  void checkStates();

  std::string seenState_;   // the state and change count last seen,
  int seenChanges_ = -1;    // -1: nothing seen yet
  int active_ = -1;         // index into poses of the move under way, -1: none
  glm::vec3 startPosition_{0.0f};
  glm::quat startRotation_{1, 0, 0, 0};
  glm::vec3 startScale_{1.0f};
  const void* checkedController_ = nullptr;  // the controller the state names were checked against
};

}  // namespace sd
