// VehicleControls: what a driver (the player, the autopilot, a race opponent)
// asks of a car for one physics step. Every driver writes the same struct and
// hands it to VehicleController::drive (the player's input is read into one).
#pragma once

namespace sd {

struct VehicleControls {
  // -1..1. Forward drive when positive. Negative brakes while the car still
  // rolls forward, then drives it backwards (one pedal for brake and reverse);
  // positive likewise brakes a car that rolls backwards.
  float throttle = 0;
  // 0..1: the service brake on all four wheels.
  float brake = 0;
  // -1 (full left) .. 1 (full right).
  float steer = 0;
  // Locks the rear wheels and lets them slide (handbrake turns).
  bool handbrake = false;
  // 1.5 times the engine's push and a 20% higher top speed while held.
  bool nitro = false;
};

}  // namespace sd
