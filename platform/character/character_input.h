// CharacterInput: the on-foot controls. Each physics step it reads the
// "Horizontal" and "Vertical" axes (keyboard, on-screen stick or gamepad), turns
// them into a world direction relative to the camera's heading (up on the stick
// walks away from the camera), and hands it to the CharacterMovement on the same
// object. Holding `walkKey` halves the speed.
//
// The game disables it while the driver is in a car; disabling it also stops the
// character, so a held key does not keep it walking.
#pragma once

#include "engine/handle.h"
#include "engine/input.h"
#include "engine/object.h"

namespace sd {

class CharacterInput : public Component {
 public:
  // The camera the stick is relative to. When unset, the first OrbitCamera that
  // targets this character is used, and without one the world axes.
  Ref<Transform> camera;
  Key walkKey = Key::LeftShift;

  // The world direction the controls ask for now (length 0..1).
  glm::vec3 wanted() const;

  void onStart() override;
  void onPhysicsStep() override;
  void onDisable() override;
};

}  // namespace sd
