// The car's record of the parts its driver uses to get in and out, and the
// handle trigger's pointer back to its car.
//
// CarComponents sits on the car's root object (next to its VehicleController and
// RigidBody). Player_CarComponent_Script sits on the door-handle trigger object,
// which is tagged "HandleTrigger".
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class AudioSource;

class CarComponents : public Component {
 public:
  Ref<Transform> handleTrigger;  // where the driver stands outside the door, and how
  Ref<Transform> door;           // turned about its local vertical axis: 0 shut, 45 open
  Ref<Transform> sitPoint;       // the seat; the seated driver is its first child
  Ref<AudioSource> DoorClose_Sound;

  // Nitro pickups of the race scene: touching a pickup tagged "Nitro" refills
  // the live NitroCustom1 (nothing without one) when this is the player's car
  // (or the race has no player car yet). Taking the pickup away, its
  // effect and its sound belong to the checkpoint handler.
  void onTriggerEnter(Collider& other) override;
};

class Player_CarComponent_Script : public Component {
 public:
  Ref<CarComponents> Having_CarComponet;  // the car this handle belongs to
};

}  // namespace sd
