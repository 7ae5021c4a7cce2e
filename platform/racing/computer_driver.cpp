#include "platform/racing/computer_driver.h"

#include <algorithm>
#include <cmath>

namespace sd {

namespace {
// Easy, medium, hard.
constexpr DriverSkill kSkills[] = {
    {"easy", 0.78f, 0.62f, 0.55f, 0.55f, 1.5f, 0.0f},
    {"medium", 0.88f, 0.74f, 0.35f, 0.75f, 0.6f, 3.0f},
    {"hard", 0.97f, 0.86f, 0.2f, 0.92f, 0.15f, 6.0f},
};
constexpr float kG = 9.81f;
constexpr float kBrakeDecel = 6.0f;     // m/s^2 the plan brakes with
constexpr float kMinCornerSpeed = 7.0f; // m/s
constexpr float kStuckSpeed = 1.5f;     // m/s
constexpr float kStuckAfter = 1.5f;     // s before reversing out
constexpr float kReverseFor = 1.4f;     // s at least
constexpr float kReverseAtMost = 3.0f;  // s, while the way ahead is still turned away
constexpr float kClearAngle = 0.6f;     // rad: the aim this close to ahead ends a reverse
constexpr float kResetAfter = 5.0f;     // s of trouble before a reset
constexpr float kOnItsRoofFor = 2.0f;   // s upside down before a reset
constexpr float kOnItsSideFor = 5.0f;   // s on its side: the car's own righting gets its chance
constexpr float kHeadway = 10.0f;       // m along the road that count as getting on
constexpr float kNoHeadwayReset = 12.0f;  // s without them before a reset
constexpr float kOffRoadReset = 3.0f;   // s off the road before a reset
constexpr float kResetBack = 4.0f;      // m behind the last place on the road
constexpr float kOffRoadMargin = 3.0f;  // m beyond the road's edge
constexpr float kCarLength = 4.5f;      // m from one car's place to the tail of the car ahead
constexpr float kNoseToTail = 3.0f;     // m along within which a car counts as alongside
constexpr float kAlongside = 2.2f;      // m sideways within which the car ahead is in the way
constexpr float kClosingTime = 1.2f;    // s of closing speed kept as a gap to the car ahead
constexpr float kFollowTime = 0.25f;    // s of its own speed kept as a gap behind a car ahead
constexpr float kBrakeHardWithin = 0.6f;  // s to the tail of the car ahead: full brakes
constexpr float kSideBySide = 2.9f;     // m between centres kept from a car alongside
constexpr float kSideLook = 0.6f;       // s ahead a car's sideways motion is looked at
constexpr float kInTheWay = 2.8f;       // m sideways within which a car ahead is in the way
constexpr float kNudgePerMetre = 0.1f;  // steering added per step per metre too close to a car alongside
constexpr float kPassBy = 3.2f;         // m sideways a car ahead is passed at
}  // namespace

const DriverSkill& driverSkill(int level) {
  return kSkills[std::clamp(level, 0, driverSkillCount() - 1)];
}
int driverSkillCount() { return static_cast<int>(sizeof kSkills / sizeof kSkills[0]); }

float ComputerDriver::random01() {
  rng_ = rng_ * 1664525u + 1013904223u;
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ComputerDriver::setup(const RaceTrack& track, const DriverSkill& skill, const DriverCarData& car, float lane,
                           uint32_t seed) {
  skill_ = &skill;
  car_ = car;
  centre_ = TrackLine(track.centreLine);
  halfWidth_ = track.halfWidth;
  lane_ = lane;
  rng_ = seed * 2654435761u + 12345u;
  wanderPhase_ = random01() * 6.283f;
  nitroLeft_ = skill.nitroSeconds;
  const int n = centre_.size();
  lateral_.assign(n, 0.0f);
  std::vector<glm::vec3> line(n);
  for (int i = 0; i < n; ++i) {
    glm::vec3 r = centre_.rightAt(i);
    glm::vec3 p = i < static_cast<int>(track.racingLine.size()) ? track.racingLine[i] : centre_.point(i);
    lateral_[i] = std::clamp(glm::dot(p - centre_.point(i), r), -halfWidth_, halfWidth_);
    line[i] = centre_.point(i) + r * lateral_[i];
  }
  TrackLine racing(line);
  // Corner speeds from the (smoothed) curvature of the line driven.
  const float vmax = car.maxSpeedKmh / 3.6f * skill.topSpeedShare;
  const float aLat = kG * car.grip * skill.cornerGrip * 0.75f;
  plan_.assign(n, vmax);
  for (int i = 0; i < n; ++i) {
    float k = 0;
    for (int d = -2; d <= 2; ++d) k += racing.curvature(i + d);
    k /= 5;
    if (k > 1e-5f) plan_[i] = std::clamp(std::sqrt(aLat / k), kMinCornerSpeed, vmax);
  }
  // Braking: no point may be faster than what can be braked to the next one's
  // speed. Twice round the loop so the start line is no seam.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = n - 1; i >= 0; --i) {
      int j = centre_.wrap(i + 1);
      float d = std::max(0.1f, (j == 0 ? centre_.length() : centre_.startOf(j)) - centre_.startOf(i));
      plan_[i] = std::min(plan_[i], std::sqrt(plan_[j] * plan_[j] + 2 * kBrakeDecel * d));
    }
}

float ComputerDriver::plannedSpeed(float along) const {
  if (plan_.empty()) return 0;
  float f = 0;
  int s = centre_.segmentAt(along, &f);
  return plan_[s] + (plan_[centre_.wrap(s + 1)] - plan_[s]) * f;
}

float ComputerDriver::lateralAt(float along) const {
  if (lateral_.empty()) return 0;
  float f = 0;
  int s = centre_.segmentAt(along, &f);
  return lateral_[s] + (lateral_[centre_.wrap(s + 1)] - lateral_[s]) * f;
}

void ComputerDriver::resetDone() {
  wantsReset_ = false;
  stuck_ = off_ = flipped_ = reversing_ = trouble_ = 0;
  headway_ = sinceHeadway_ = 0;
  lastAlong_ = -1;
  steer_ = avoid_ = 0;
  ++resets_;
}

void ComputerDriver::resetPose(const TrackPlace& place, glm::vec3* position, float* yawDegrees) const {
  resetPoseAt((onRoadSeen_ ? lastOnRoad_ : place).along - kResetBack, position, yawDegrees);
}

void ComputerDriver::resetPoseAt(float along, glm::vec3* position, float* yawDegrees) const {
  TrackPlace p;
  p.along = std::fmod(along, centre_.length());
  if (p.along < 0) p.along += centre_.length();
  float lat = std::clamp(lateralAt(p.along) + lane_, -halfWidth_ + 1.5f, halfWidth_ - 1.5f);
  *position = centre_.ahead(p, 0, lat) + glm::vec3(0, 0.6f, 0);
  glm::vec3 d = centre_.ahead(p, 4, lat) - centre_.ahead(p, 0, lat);
  *yawDegrees = glm::degrees(std::atan2(d.x, d.z));
}

VehicleControls ComputerDriver::step(float dt, const DriverCar& me, const TrackPlace& place,
                                     const std::vector<NearbyCar>& others) {
  VehicleControls c;
  if (!skill_ || centre_.empty()) {
    c.brake = 1;
    return c;
  }
  if (sinceGo_ < 0) {  // on the grid
    c.brake = 1;
    return c;
  }
  sinceGo_ += dt;
  if (sinceGo_ < skill_->reaction) {
    c.brake = 1;
    return c;
  }
  const float v = me.speed;
  const float len = centre_.length();
  if (std::abs(place.lateral) < halfWidth_ && me.up.y > 0.7f) {
    lastOnRoad_ = place;
    onRoadSeen_ = true;
  }

  // --- lane: racing line + own lane + wander + passing ----------------------
  wanderPhase_ += dt * 0.35f;
  wander_ = std::sin(wanderPhase_) * (1.0f - skill_->linePrecision) * 1.6f;
  float target = plannedSpeed(place.along + std::max(0.0f, v) * skill_->reaction);
  // Where this driver means to be across the road at a distance ahead (its own
  // line and lane, the wander and the passing offset it has now).
  auto meant = [&](float at) { return lateralAt(at) + lane_ + wander_ + avoid_; };
  const float lo = -halfWidth_ + 1.2f, hi = halfWidth_ - 1.2f;  // the aim stays this far inside
  float wantAvoid = 0;
  float leftmost = -1e9f, rightmost = 1e9f;  // the aim's bounds that keep clear of cars alongside
  float nudge = 0;                           // m too close to a car alongside (signed: the way out)
  bool urgent = false;
  const float myLat = place.lateral;
  // How fast this car moves across the road (m/s, rightwards); worked out only
  // when a car alongside needs it.
  float across = 0;
  bool acrossKnown = false;
  for (const NearbyCar& o : others) {  // a handful of cars: bounded by the field
    float ahead = o.along - place.along;
    if (ahead < -len * 0.5f) ahead += len;
    if (ahead > len * 0.5f) ahead -= len;
    if (ahead <= -kCarLength || ahead > 22) continue;
    const float side = o.lateral - myLat;
    if (ahead < kNoseToTail) {
      // Alongside, overlapping: keep a car's width and some air from it, on the
      // side this car is on already, now and where it moves across to shortly
      // (a line through a bend sweeps across at several m/s); with no road left
      // there, drop back behind it if this car is the one further back.
      const bool onMyRight = side >= 0;
      if (!acrossKnown) {
        const glm::vec3 roadRight = centre_.ahead(place, 0, 1) - centre_.ahead(place, 0, 0);
        across = v * glm::dot(glm::vec3(me.forward.x, 0, me.forward.z), roadRight);
        acrossKnown = true;
      }
      const float soon = myLat + across * kSideLook;
      const float keep = o.lateral + (onMyRight ? -kSideBySide : kSideBySide);
      const float into = onMyRight ? std::max(myLat, soon) - keep : keep - std::min(myLat, soon);
      if (into <= 0) continue;
      if (onMyRight) rightmost = std::min(rightmost, keep);
      else leftmost = std::max(leftmost, keep);
      // Closer than that already, or about to be: turn away now, not only by the aim ahead.
      if (into > std::abs(nudge)) nudge = (onMyRight ? -1.0f : 1.0f) * into;
      if ((keep < lo || keep > hi) && ahead > -1.0f) target = std::min(target, o.speed - 1.5f);
      if (ahead > 0 && std::abs(side) < kAlongside) urgent = true;
      continue;
    }
    // Ahead: in the way if it is near where this car is now or where it is
    // heading to by the time it gets there.
    const float there = meant(o.along);
    const float then = there - avoid_;
    const float nearest = std::min(std::abs(side), std::abs(o.lateral - there));
    if (nearest > kInTheWay) continue;
    if (o.speed >= v - 0.5f && ahead > 8) continue;  // pulling away: no need
    // Pass on the side this car is on already when there is road for it there,
    // else on the side with more road.
    const float roomRight = halfWidth_ - o.lateral, roomLeft = halfWidth_ + o.lateral;
    float dir = roomRight > roomLeft ? 1.0f : -1.0f;
    if (std::abs(side) > 1.0f) {
      const float mine = side > 0 ? -1.0f : 1.0f;
      if (o.lateral + mine * kPassBy >= lo && o.lateral + mine * kPassBy <= hi) dir = mine;
    }
    const float need = o.lateral + dir * kPassBy - then;
    if (need * dir > 0 && std::abs(need) > std::abs(wantAvoid)) wantAvoid = need;
    // No room either side, too close, or closing in on it faster than the gap
    // allows while still behind its tail: hold back behind it; brake hard when
    // the gap is about to close.
    const float gap = ahead - kCarLength, closing = v - o.speed;
    const bool behindIt = std::abs(side) < kAlongside;
    const bool closingIn =
        behindIt && gap < 2 + std::max(0.0f, closing) * kClosingTime + std::max(0.0f, v) * kFollowTime;
    if (std::max(roomLeft, roomRight) < 3.5f || (ahead < 6 && behindIt) || closingIn)
      target = std::min(target, o.speed - (closing > 0 ? 0.5f : 0.0f) - std::max(0.0f, 2.0f - gap));
    if (behindIt && closing > 0 && gap < closing * kBrakeHardWithin) urgent = true;
  }
  avoid_ += (wantAvoid - avoid_) * std::min(1.0f, dt * 2.0f);

  // --- steering: pure pursuit on the offset line --------------------------------
  const float look = std::clamp(4.0f + 0.55f * std::abs(v), 7.0f, 35.0f);
  float aimLat = std::clamp(meant(place.along + look), lo, hi);
  if (leftmost <= rightmost) aimLat = std::clamp(aimLat, leftmost, rightmost);
  else aimLat = (leftmost + rightmost) * 0.5f;  // squeezed between two: the middle
  glm::vec3 aim = centre_.ahead(place, look, aimLat);
  glm::vec3 f(me.forward.x, 0, me.forward.z);
  if (glm::length(f) < 1e-4f) f = {0, 0, 1};
  f = glm::normalize(f);
  glm::vec3 r(f.z, 0, -f.x);
  glm::vec3 to = aim - me.position;
  to.y = 0;
  float x = glm::dot(to, r), z = glm::dot(to, f);
  float dist = std::max(1.0f, std::sqrt(x * x + z * z));
  float alpha = std::atan2(x, z);
  float curvature = 2.0f * std::sin(alpha) / dist;
  float wheelDeg = glm::degrees(std::atan(car_.wheelBase * curvature));
  float frac = std::clamp(std::abs(v) * 3.6f / std::max(car_.maxSpeedKmh, 1.0f), 0.0f, 1.0f);
  float lock = car_.maxSteerAngle + (car_.highSpeedSteerAngle - car_.maxSteerAngle) * frac;
  float steer = std::clamp(wheelDeg / std::max(lock, 1.0f), -1.0f, 1.0f);
  if (z < 0) steer = x >= 0 ? 1.0f : -1.0f;  // the aim is behind: full lock round
  float lag = std::min(1.0f, dt / std::max(0.02f, skill_->reaction * 0.25f));
  steer_ += (steer - steer_) * lag;
  // A car alongside too close: a touch of the wheel away from it, less at
  // speed, where the same angle moves the car across faster.
  if (nudge != 0)
    steer_ = std::clamp(steer_ + nudge * kNudgePerMetre * std::min(1.0f, 12.0f / std::max(1.0f, std::abs(v))),
                        -1.0f, 1.0f);

  // --- mistakes ----------------------------------------------------------------------
  if (mistake_ > 0) {
    mistake_ -= dt;
  } else if (random01() < skill_->mistakes / 60.0f * dt) {
    mistake_ = 0.5f;
    // A twitch of the wheel, smaller at speed, where the same angle would spin the car.
    mistakeSteer_ = (random01() < 0.5f ? -1.0f : 1.0f) * 0.3f * std::min(1.0f, 12.0f / std::max(1.0f, std::abs(v)));
  }

  // --- pedals ---------------------------------------------------------------------------
  // Sharp correction: slow a little so the car can turn.
  target *= 1.0f - std::min(0.4f, std::abs(alpha) * 0.35f);
  float err = target - v;
  if (urgent) {
    c.brake = 1;
  } else if (err > -0.5f) {
    c.throttle = std::clamp(0.35f + err * 0.25f, 0.0f, 1.0f);
  } else if (err < -1.5f) {
    c.brake = std::clamp(-err * 0.15f, 0.0f, 1.0f);
  }
  c.steer = std::clamp(steer_ + (mistake_ > 0 ? mistakeSteer_ : 0.0f), -1.0f, 1.0f);
  if (mistake_ > 0) c.throttle *= 0.6f;
  if (nitroLeft_ > 0 && err > 8 && std::abs(c.steer) < 0.15f && std::abs(avoid_) < 0.5f) {
    c.nitro = true;
    nitroLeft_ -= dt;
  }

  // --- trouble: stuck, off the road, on its side or roof -----------------------
  // Only time without progress counts: a car shoved by another, or backing out
  // of a wall at walking pace, is getting on with it and is left to drive.
  const bool racingAlong = sinceGo_ > skill_->reaction + 2.0f;
  const bool standing = std::abs(v) < kStuckSpeed;
  stuck_ = (racingAlong && standing && reversing_ <= 0) ? stuck_ + dt : std::max(0.0f, stuck_ - dt);
  off_ = std::abs(place.lateral) > halfWidth_ + kOffRoadMargin ? off_ + dt : 0.0f;
  flipped_ = me.up.y < 0.35f ? flipped_ + dt : 0.0f;
  if (stuck_ > kStuckAfter && reversing_ <= 0) {
    reversing_ = kReverseAtMost;
    stuck_ = 0;
  }
  // A car on its side or roof has a clock of its own (below).
  const bool trouble = off_ > 0 || stuck_ > 0.5f || (reversing_ > 0 && standing);
  trouble_ = trouble ? trouble_ + dt : std::max(0.0f, trouble_ - dt * 0.5f);
  if (reversing_ > 0) {
    // Back out, turning the other way, until the way on lies ahead (or for as
    // long as that takes, within reason).
    reversing_ -= dt;
    if (kReverseAtMost - reversing_ >= kReverseFor && std::abs(alpha) < kClearAngle) reversing_ = 0;
    c.throttle = -1;
    c.brake = 0;
    c.nitro = false;
    c.steer = -steer;
  }
  // However it moves, a car that gains no ground along the road is stuck.
  if (lastAlong_ >= 0) {
    float gained = place.along - lastAlong_;
    if (gained > len * 0.5f) gained -= len;
    if (gained < -len * 0.5f) gained += len;
    headway_ += gained;
  }
  lastAlong_ = place.along;
  sinceHeadway_ += dt;
  if (headway_ > kHeadway) headway_ = sinceHeadway_ = 0;
  const bool onItsRoof = me.up.y < -0.5f;
  if (trouble_ > kResetAfter || flipped_ > (onItsRoof ? kOnItsRoofFor : kOnItsSideFor) || off_ > kOffRoadReset ||
      (racingAlong && sinceHeadway_ > kNoHeadwayReset))
    wantsReset_ = true;
  return c;
}

}  // namespace sd
