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

 private:
  Engine& engine_;
  LineFollower follower_;
  const void* lineOwner_ = nullptr;  // the line being followed (a new scene resets)
  double lastPress_ = -10;
  bool wasDriving_ = false;
};

}  // namespace sd
