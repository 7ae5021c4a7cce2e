// A level's driving line: the way a good driver takes through the course, as
// waypoints with target speeds (km/h) and where nitro helps. Stored with each
// level root; the autopilot follows it, level designers tune it.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/object.h"

namespace sd {

class DrivingLine : public Component {
 public:
  std::vector<glm::vec3> points;
  std::vector<float> speeds;  // km/h, one per point
  std::vector<int> nitro;     // 1 where nitro helps, one per point (may be shorter)
  // The level cannot be finished without nitro (the every-level test proves both
  // that it can with nitro and that it cannot without).
  bool needsNitro = false;

  size_t size() const { return points.size(); }
  float speedAt(size_t i) const { return i < speeds.size() ? speeds[i] : 60.0f; }
  bool nitroAt(size_t i) const { return i < nitro.size() && nitro[i] != 0; }
};

// What a driver does with the pedals and the wheel this step.
struct DriveCommand {
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1
  float steer = 0;     // -1 (left) .. 1 (right)
  bool nitro = false;
};

// Follows a driving line: keeps the index of the waypoint being driven to and
// turns a car pose and speed into a command. Pure logic, no engine state.
class LineFollower {
 public:
  // Advances past waypoints the car has reached or passed; returns the command.
  DriveCommand step(const DrivingLine& line, const glm::vec3& position, const glm::vec3& forward,
                    float speedKmh);
  size_t target() const { return target_; }
  bool finished(const DrivingLine& line) const { return target_ >= line.size(); }
  void reset(size_t to = 0) { target_ = to; }
  // Jumps to the waypoint nearest ahead of `position` (after a respawn).
  void relocate(const DrivingLine& line, const glm::vec3& position);

 private:
  size_t target_ = 0;
};

}  // namespace sd
