// TweenControllerForUi: starts one tween on its own object every time the
// object is enabled (a button sliding in, a logo spinning, a badge growing),
// through the tween component (platform/tween).
//
// `_type` picks the operation (move to, rotate by, rotate to, scale to) and
// `_transformType` where its target comes from: the reference object `_pos`
// (its world position, its world rotation as a rotation, or its local scale,
// read at the moment of enabling), the literal `_vec3` (rotation in degrees),
// or the single key `_xyz` = `_val` ("x", "y" or "z"). The option table then
// holds, in order, "time", "delay", "islocal", "ignoretimescale", "easetype"
// and "looptype" from the fields: seven pairs in all.
//
// Scene files name the enums by name or number: _type "rotateTo" 0, "rotateBy"
// 1, "moveTo" 2, "scaleTo" 3; _transformType "obj" 0, "vector3" 1, "val" 2;
// easetype any curve of platform/tween/easing.h; looptypes "none", "loop",
// "pingPong".
#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/object.h"
#include "engine/ui/enum_field.h"
#include "platform/tween/tween.h"

namespace sd {

class TweenControllerForUi : public Component {
 public:
  enum class type { RotateTo = 0, RotateBy = 1, MoveTo = 2, ScaleTo = 3 };
  enum class transformType { obj = 0, vector3 = 1, val = 2 };

  type _type = type::MoveTo;
  transformType _transformType = transformType::vector3;
  Ref<Transform> _pos;
  glm::vec3 _vec3{0.0f};
  std::string _xyz = "x";
  float _val = 0;
  float speed_time = 1;
  float delay = 0;
  bool islocal = false;
  bool ignoretimescale = false;
  Ease easetype = Ease::EaseOutQuad;
  TweenLoop looptypes = TweenLoop::None;

  // The operation and option table the fields make now; nullopt when `_type`
  // or `_transformType` is out of range (or `_pos` is missing for obj).
  struct Plan {
    TweenKind kind;
    TweenOptions options;
  };
  std::optional<Plan> plan() const;

  // Plays the audio source on this object, if it has one.
  void playSound();

  void onEnable() override;
};

SD_UI_ENUM_FIELD(TweenControllerForUi::type, "rotateTo", "rotateBy", "moveTo", "scaleTo");
SD_UI_ENUM_FIELD(TweenControllerForUi::transformType, "obj", "vector3", "val");

}  // namespace sd
