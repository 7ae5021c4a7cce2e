// The autopilot (--autopilot): drives the player's vehicle along the active
// level's driving line through the same inputs a player uses (the "Vertical" and
// "Horizontal" axes, Space to brake, left Shift for nitro), and presses the
// buttons a player would press: get in when the get-in button shows, and yes on
// the respawn offer. A tool for demos, tests and level design: every level must
// be finishable by it.
#pragma once

#include <cstddef>

#include "game/autopilot/driving_line.h"

namespace sd {

class Engine;

class Autopilot {
 public:
  explicit Autopilot(Engine& e);
  // Installs the autopilot's frame-start hook on `e` (idempotent).
  static void enable(Engine& e);

  // One frame: read the car, write the inputs.
  void update();
  const LineFollower& follower() const { return follower_; }
  // Off: never presses nitro, even where the line asks for it (to prove that a
  // level needs it).
  bool allowNitro = true;
  // 0 drives the line exactly. Above 0, the target speed wanders by up to this
  // fraction and the steering by up to this much of a full lock, redrawn every
  // second from the run's seeded generator: runs of different seeds take
  // different lines, the way different players would.
  float variation = 0;

 private:
  Engine& engine_;
  LineFollower follower_;
  const void* lineOwner_ = nullptr;  // the line being followed (a new scene resets)
  double lastPress_ = -10;
  bool wasDriving_ = false;
  double nextDraw_ = 0;
  float speedFactor_ = 1, steerOffset_ = 0;
};

}  // namespace sd
