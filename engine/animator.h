// Animator: a small state machine of clips driven by named parameters.
//
// An AnimatorController is a data asset (content/animators/<name>.json) holding
// the parameters with their defaults and one or more layers of states. A state
// has a clip length in seconds, a loop flag, a playback speed and an ordered list
// of outgoing transitions; a transition fires when all of its conditions hold
// (and, if it has one, once the state's normalised time reached its exit time).
// The Animator component on an object plays a controller: it owns the parameter
// values and, per layer, the current state and the time spent in it.
//
// Semantics the game relies on:
//   * Normalised time = time in the current state * speed / clip length. It is 0
//     on entering a state, reaches 1 when the clip has played once and keeps
//     growing after that, for looping and non-looping states alike (the integer
//     part counts the plays). Code that waits for "the clip has played" tests
//     normalizedTime() >= 1. The pose of a looping state uses the fraction.
//   * The animator advances in the physics step (onPhysicsStep, by the fixed
//     step of game time), so logic that runs in the physics step sees its time
//     move exactly one step per step; game time at time scale 0.3 makes clips run
//     slower in real time, and at time scale 0 they stand still. Set
//     `animatePhysics` = false to advance in onFrame by the frame's game time.
//   * One update: first the transitions of each layer's current state are tried
//     in the order listed; the first whose conditions hold moves the layer to its
//     target state at normalised time 0 (trigger parameters it tested are
//     consumed). The new state's transitions are tried again at once, so a
//     "hub" state can forward in the same update; at most one hop per state of
//     the layer is taken per update, so a cycle of always-true transitions cannot
//     hang. Then the current state's time advances by the step.
//   * Parameter writes (setFloat / setBool / setTrigger) never change the state
//     by themselves: the change shows at the next update. So after
//     setFloat("CarStatus", v) and setNormalizedTime(0), the next update moves to
//     the state whose transition tests CarStatus == v, starting at 0, and the
//     reader sees that state with the time of one step.
//   * play(state) switches at once (no transition, no conditions) and sets the
//     normalised time; setNormalizedTime forces the current state's time.
//   * Unknown parameter names, writes of the wrong type and unknown states are
//     logged as errors (once per name) and ignored; reads of unknown parameters
//     give 0 / false.
//
// Controller file:
//   {"parameters": [{"name": "CarStatus", "type": "float", "default": 0},
//                   {"name": "DriveCar", "type": "bool", "default": false},
//                   {"name": "Jump", "type": "trigger"}],
//    "layers": [{"name": "Base", "default": "Idle", "states": [
//      {"name": "Idle", "length": 2.0, "loop": true, "speed": 1,
//       "transitions": [
//         {"to": "Walk", "conditions": [{"parameter": "Speed", "op": "greater", "value": 0.1}]},
//         {"to": "Wave", "exitTime": 1.0, "conditions": [{"parameter": "DriveCar", "value": true}]},
//         {"to": "Hop", "conditions": [{"parameter": "Jump"}]}]}]}]}
// Float conditions take op "equals" (within 1e-4), "notEquals", "greater" or
// "less" and a number; bool conditions a boolean "value" (op "equals", or
// "notEquals"); trigger conditions nothing (they hold while the trigger is set).
// "default" of a layer names its entry state (absent: the first state). Loading
// refuses bad files with an error naming the file, the state and the field.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/object.h"

namespace sd {

class Value;

enum class AnimatorParamType { Float, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParamType type = AnimatorParamType::Float;
  float defaultFloat = 0;  // float parameters
  bool defaultBool = false;  // bool parameters (triggers start unset)
};

struct AnimatorCondition {
  enum class Op { Equals, NotEquals, Greater, Less, IsSet };
  int parameter = -1;  // index into AnimatorController::parameters
  Op op = Op::Equals;
  float value = 0;     // floats; bools compare against value != 0
};

struct AnimatorTransition {
  int to = -1;           // index into the layer's states
  float exitTime = -1;   // < 0: none; otherwise fires only at normalised time >= exitTime
  std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
  std::string name;
  float length = 1;  // seconds of one play of the clip, > 0
  bool loop = false;
  float speed = 1;   // > 0
  std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
  std::string name;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  int findState(std::string_view name) const;
};

// The data asset. Immutable once loaded; shared by every Animator that uses it.
struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;  // at least one, each with at least one state

  int findParameter(std::string_view name) const;

  // Builds a controller from parsed JSON; throws std::runtime_error naming
  // `label`, the state and the field when the data is bad.
  static std::shared_ptr<AnimatorController> fromValue(const Value& v, const std::string& label);
  // Reads content/animators/<name>.json under `contentDir`.
  static std::shared_ptr<AnimatorController> load(const std::string& contentDir,
                                                   const std::string& name);
};

class Animator : public Component {
 public:
  // The controller asset (a scene field names it: "controller": "driver").
  std::shared_ptr<AnimatorController> controller;
  // Advance in onPhysicsStep (true) or onFrame (false).
  bool animatePhysics = true;
  // Multiplies every state's speed; 0 freezes the animator.
  float speed = 1;
  // Each time the object is shown again (enabled after having been disabled),
  // every layer restarts in its default state at normalised time 0; parameters
  // keep their values. Off: a hidden animator resumes where it stopped.
  bool restartOnEnable = false;

  // Replaces the controller and resets parameters and layers to their defaults.
  void setController(std::shared_ptr<AnimatorController> c);

  void setFloat(std::string_view name, float v);
  float getFloat(std::string_view name) const;
  void setBool(std::string_view name, bool v);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  // Whether a trigger is set and not yet consumed.
  bool getTrigger(std::string_view name) const;

  // Switches `layer` to `state` at once, at `normalizedTime`.
  void play(std::string_view state, int layer = 0, float normalizedTime = 0);
  // The current state of `layer` ("" without a controller or for a bad layer).
  const std::string& currentStateName(int layer = 0) const;
  bool isInState(std::string_view state, int layer = 0) const {
    return currentStateName(layer) == state;
  }
  // Normalised time of the current state of `layer` (see the header comment).
  float normalizedTime(int layer = 0) const;
  void setNormalizedTime(float t, int layer = 0);
  // Where in its clip the current state's pose is, 0..1: the fraction of the
  // normalised time for looping states, the normalised time clamped to 1 otherwise.
  float posePhase(int layer = 0) const;
  // Number of state changes so far on `layer` (play() and transitions).
  int stateChanges(int layer = 0) const;

  // The same, as scenes and scripts call them by name.
  void playState(const std::string& state) { play(state); }
  void setTriggerNamed(const std::string& name) { setTrigger(name); }

  // Advances by `dt` seconds of game time: transitions, then time (see above).
  // The engine calls it every physics step (or frame); tests may call it.
  void update(float dt);

  void onCreate() override;
  void onEnable() override;
  void onPhysicsStep() override;
  void onFrame() override;

 private:
  struct ParamValue {
    float f = 0;
    bool b = false;
  };
  struct LayerState {
    int state = 0;
    float time = 0;  // seconds * speed spent in the current state
    int changes = 0;
  };
  // Rebuilds the runtime state when `controller` was replaced (scene loading
  // sets the field directly).
  void bind() const;
  int param(std::string_view name, AnimatorParamType type, const char* op) const;
  const AnimatorLayer* layerData(int layer, const char* op) const;
  void enter(int layer, int state, float normalizedTime);
  bool holds(const AnimatorTransition& t, const LayerState& ls, const AnimatorState& s) const;
  void warnOnce(const std::string& what) const;

  mutable std::vector<ParamValue> values_;
  mutable std::vector<LayerState> layers_;
  mutable std::shared_ptr<AnimatorController> bound_;  // what values_ were made for
  mutable std::unordered_set<std::string> warned_;
  bool shownBefore_ = false;  // onEnable ran since onCreate (restartOnEnable)
};

}  // namespace sd
