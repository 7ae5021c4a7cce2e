// The tyre squeal when the player brakes hard at speed or pushes reverse while
// the car still rolls forward fast, and its muting.
//
// BrakeSoundHandler sits on an object with the squeal's AudioSource. It is
// inert for the first 3 s of game time after its first frame; then it picks
// the car once: the follow camera's target car, else the first live
// VehicleController in the scene (a car change later is not followed). Bind the
// brake pedal's HoldButton onDown to onBrakeDown, a reverse button's onDown to
// onRerversButtonDown, and their onUp to onBrakeUp. With `keyboard` set it also
// answers the desktop's keys: Space (the brake) like the brake pedal, Down and S
// (brake, then reverse) like the reverse button; letting go of any of them
// like a pedal release.
//
//   onBrakeDown           squeal (from the start) when the car's speed > 40 km/h
//   onRerversButtonDown   squeal when the car moves forward along its own axis
//                         faster than 30 m/s
//   onBrakeUp             mute the squeal; it keeps running silently, and the
//                         next qualifying press starts it again from the start
//
// DisableBrakeSound mutes its sound whenever it is disabled or its object is
// hidden (put it on the driving controls, so a hidden panel cannot leave the
// squeal sounding).
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class AudioSource;
class FollowCamera;
class RigidBody;
class VehicleController;

class BrakeSoundHandler : public Component {
 public:
  static constexpr double kAssignDelay = 3.0;   // game seconds after the first frame
  static constexpr float kBrakeSpeed = 40;      // km/h, current speed
  static constexpr float kReverseForward = 30;  // m/s, forward velocity in the car's frame

  Ref<FollowCamera> camera;  // its target car is the car watched
  bool keyboard = true;      // also answer Space, Down and S

  void onBrakeDown();
  void onRerversButtonDown();
  void onBrakeUp();
  // Picks the car and the squeal (scheduled 3 s after the first frame).
  void assignPlayer();

  // The car watched, and the squeal (null until assignPlayer has run).
  VehicleController* watchedCar() const { return player.get(); }
  AudioSource* squeal() const { return brakeSound.get(); }

  void onStart() override;
  void onFrame() override;

 private:
  Ref<VehicleController> player;
  Ref<RigidBody> rigidBody;
  Ref<AudioSource> brakeSound;
  void squealNow();
};

class DisableBrakeSound : public Component {
 public:
  Ref<AudioSource> brakeSound;

  void onDisable() override;
};

}  // namespace sd
