#include "game/autopilot/driving_line.h"

#include <algorithm>
#include <cmath>

#include "engine/registry.h"

namespace sd {

namespace {
float flatAngle(const glm::vec3& from, const glm::vec3& to) {
  // Signed angle (radians) from `from` to `to` about the vertical; positive = to the right.
  glm::vec2 a = glm::normalize(glm::vec2(from.x, from.z));
  glm::vec2 b = glm::normalize(glm::vec2(to.x, to.z));
  float cross = a.y * b.x - a.x * b.y;  // with +Z forward and +X right
  return std::atan2(cross, glm::dot(a, b));
}
}  // namespace

void LineFollower::relocate(const DrivingLine& line, const glm::vec3& position) {
  float best = 1e30f;
  size_t bestI = target_;
  for (size_t i = 0; i < line.size(); ++i) {
    float d = glm::distance(glm::vec2(line.points[i].x, line.points[i].z), glm::vec2(position.x, position.z));
    if (d < best) {
      best = d;
      bestI = i;
    }
  }
  target_ = std::min(bestI + 1, line.size());
}

DriveCommand LineFollower::step(const DrivingLine& line, const glm::vec3& position,
                                const glm::vec3& forward, float speedKmh) {
  DriveCommand cmd;
  // Reached a waypoint: within a few metres, or already beside/behind it.
  while (target_ < line.size()) {
    glm::vec3 to = line.points[target_] - position;
    glm::vec2 flat(to.x, to.z);
    float dist = glm::length(flat);
    bool behind = glm::dot(flat, glm::vec2(forward.x, forward.z)) < 0 && dist < 12.0f;
    if (dist < 5.0f || behind)
      ++target_;
    else
      break;
  }
  if (target_ >= line.size()) {
    cmd.brake = speedKmh > 5 ? 1.0f : 0.0f;
    return cmd;
  }
  // Aim at a point a little further along when the next waypoint is close.
  glm::vec3 aim = line.points[target_];
  if (target_ + 1 < line.size() && glm::distance(aim, position) < 10.0f)
    aim = glm::mix(aim, line.points[target_ + 1], 0.5f);
  float angle = flatAngle(forward, aim - position);
  cmd.steer = std::clamp(angle * 2.2f, -1.0f, 1.0f);
  float want = line.speedAt(target_);
  // Slow for sharp corrections.
  want *= 1.0f - std::min(0.5f, std::abs(angle) * 0.8f);
  float err = want - speedKmh;
  if (err > 0) {
    cmd.throttle = std::clamp(err / 12.0f, 0.25f, 1.0f);
  } else if (err < -8.0f) {
    cmd.brake = std::clamp(-err / 25.0f, 0.0f, 1.0f);
  }
  cmd.nitro = line.nitroAt(target_) && err > 0;
  return cmd;
}

SD_COMPONENT(DrivingLine) {
  t.field("points", &DrivingLine::points);
  t.field("speeds", &DrivingLine::speeds);
  t.field("nitro", &DrivingLine::nitro);
  t.field("needsNitro", &DrivingLine::needsNitro);
}

}  // namespace sd
