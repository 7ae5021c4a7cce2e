// Tweens: move, rotate and scale an object over time, described by an option
// table of key/value pairs.
//
//   Tween::moveTo(logo, {{"position", glm::vec3(0, 40, 0)}, {"time", 0.5f},
//                        {"islocal", true}, {"easetype", Ease::EaseOutBack}});
//   Tween::rotateBy(wheel, {{"z", 360.0f}, {"time", 2.0f}, {"looptype", TweenLoop::Loop}});
//
// Keys:
//   "position" / "rotation" / "scale"   the target (vec3; "rotation" also takes a
//                                       quaternion, and vec3 angles in degrees)
//   "x" / "y" / "z"                     a single-axis target (float); the other
//                                       axes keep their values at the start
//   "time"             seconds per cycle (default 1; 0 jumps to the target)
//   "delay"            seconds before the first cycle (default 0)
//   "islocal"          position / rotation in the parent's space (default false:
//                      world space). Scale is always local.
//   "ignoretimescale"  counts real time, so it runs while the game is paused
//   "easetype"         the curve (an Ease; default easeOutQuad)
//   "looptype"         none, loop (restart from the start) or pingPong (back and forth)
//
// moveTo / rotateTo / scaleTo go from the value at the start (after the delay)
// to the target; rotateBy turns by the given angles (any size: 360 is a full
// spin, about the object's own axes when islocal, else the world's). A new tween
// of the same kind on the same object replaces the running one; other kinds run
// side by side. An unknown key or a value of the wrong type is logged and the
// tween is not started. Tweens pause while their object is inactive and end with
// it; they are carried out by a TweenRunner the first call adds to the object.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/object.h"
#include "engine/ui/enum_field.h"
#include "engine/ui/pointer.h"
#include "platform/tween/easing.h"

namespace sd {

enum class TweenLoop { None, Loop, PingPong };
SD_UI_ENUM_FIELD(TweenLoop, "none", "loop", "pingPong");

enum class TweenKind { MoveTo, RotateTo, RotateBy, ScaleTo };

using TweenValue = std::variant<float, bool, glm::vec3, glm::quat, Ease, TweenLoop>;
using TweenOptions = std::vector<std::pair<std::string, TweenValue>>;

// A started tween; stays safe to use after it ended.
struct TweenHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Tween {
 public:
  static TweenHandle moveTo(GameObject& target, const TweenOptions& options);
  static TweenHandle rotateTo(GameObject& target, const TweenOptions& options);
  static TweenHandle rotateBy(GameObject& target, const TweenOptions& options);
  static TweenHandle scaleTo(GameObject& target, const TweenOptions& options);
  static TweenHandle start(TweenKind kind, GameObject& target, const TweenOptions& options);
  // Stops every tween on `target` where it is now.
  static void stopAll(GameObject& target);
  static bool isRunning(GameObject& target, TweenHandle h);
};

// Carries out the tweens of its object (added by Tween on first use).
class TweenRunner : public Component {
 public:
  struct Plan {
    TweenKind kind = TweenKind::MoveTo;
    bool hasVector = false;
    glm::vec3 vector{0};
    bool hasQuat = false;
    glm::quat quat{1, 0, 0, 0};
    int axis = -1;  // single-axis target: 0 x, 1 y, 2 z
    float axisValue = 0;
    float time = 1;
    float delay = 0;
    bool local = false;
    bool realTime = false;
    Ease ease = Ease::EaseOutQuad;
    TweenLoop loop = TweenLoop::None;
  };

  uint64_t add(const Plan& plan);
  void stopAll() { tweens_->clear(); }
  bool running(uint64_t id) const;
  size_t count() const { return tweens_->size(); }

  void onFrame() override;

 private:
  struct Active {
    uint64_t id;
    Plan plan;
    float elapsed = 0;   // delay included
    bool begun = false;  // start values taken (after the delay)
    glm::vec3 fromVec{0}, toVec{0};
    glm::quat fromQuat{1, 0, 0, 0}, toQuat{1, 0, 0, 0};
  };
  void begin(Active& a);
  // Applies progress `p` (0..1 of the curve); false when done.
  void applyAt(Active& a, float eased);

  Fresh<std::vector<Active>> tweens_;
};

}  // namespace sd
