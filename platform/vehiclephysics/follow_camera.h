// FollowCamera: the driving camera. Follows its target car and chooses the
// field of view between minFov (standing) and maxFov (at the car's top speed).
//
// Put it on the camera object (a Camera component on the same object or below
// it receives the field of view; a field of view someone else gives that camera
// between two frames is where the follow camera carries on from, within its
// limits). Modes: 0 chase (behind and above, the
// default), 1 far chase (further back and higher), 2 hood (on the bonnet). With
// no target (none set, cleared, or the car destroyed) the camera stays where it
// is; the game detaches it from a parent with transform().setParent(nullptr)
// and it keeps following from the root. Disabling the component freezes it.
// Movement is smoothed over game time, so slow motion slows it and a paused
// game freezes it.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

class FollowCamera : public Component {
 public:
  static constexpr int kModeCount = 3;

  Ref<VehicleController> target;
  int mode = 0;
  float minFov = 50;
  float maxFov = 60;
  float distance = 6.5f;     // chase: behind the car
  float height = 2.4f;       // chase: above the car's origin
  float lookHeight = 1.0f;   // point looked at, above the car's origin
  float farDistance = 12;
  float farHeight = 5;
  glm::vec3 hoodOffset{0, 1.1f, 0.8f};  // hood: in the car's frame
  float positionDamping = 6;  // 1/s: how quickly the camera closes the gap
  float rotationDamping = 10;
  float fovDamping = 3;

  void setTarget(VehicleController* car);
  VehicleController* targetCar() const { return target.get(); }
  // Modes outside 0..kModeCount-1 wrap around.
  void setMode(int m);
  void nextMode() { setMode(mode + 1); }
  // Jumps to the wanted pose at the next update instead of gliding there.
  void snap() { snap_ = true; }
  // The field of view chosen at the last update (degrees).
  float currentFov() const { return fov_; }

  void onEnable() override { snap_ = true; }
  void onLateFrame() override;

 private:
  bool snap_ = true;
  float fov_ = -1;
  float written_ = -1;  // the field of view last given to the camera
  glm::vec3 heading_{0, 0, 1};
};

}  // namespace sd
