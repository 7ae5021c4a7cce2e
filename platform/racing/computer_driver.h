// ComputerDriver: a race opponent (or the autopilot) driving a car round a
// track through the same VehicleControls a player's input becomes.
//
// Steering is pure pursuit: aim at a point on the racing line (moved sideways by
// the driver's lane) a look-ahead distance away that grows with speed, and turn
// the wheels by the arc that reaches it. The speed plan comes from the line's
// curvature (the fastest the tyres hold round each bend) with braking distances
// worked backwards, so the driver brakes before a corner, not in it. A car close
// ahead in the same lane makes it pull out (on the side it is on already when
// there is road there, else the side with more), or hold back behind: when there
// is no room, or it closes in faster than the gap allows (a gap that grows with
// speed; full brakes when it is about to close). A car alongside is given a
// car's width and some air, now and where this car is moving across to; it
// turns away from one too close. A car that stops or leaves the road reverses
// out. It asks to be put back on the line only when it is truly stuck: seconds
// standing or off the road, upside down, or no headway along the road for a
// long while. A car that is shoved, knocked onto its side (it rolls back onto
// its wheels) or backing out at walking pace is left to drive.
//
// Difficulty is data (DriverSkill): the share of the car's top speed, the grip
// used in corners, reaction time, how closely the line is held, how often a
// mistake happens and how much nitro there is. A driver's pace depends on its
// skill and its car only, never on where the player is.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/racing/race_track.h"
#include "platform/vehiclephysics/vehicle_controls.h"

namespace sd {

struct DriverSkill {
  const char* name;
  float topSpeedShare;  // of the car's top speed on straights
  float cornerGrip;     // share of the tyres' grip used in bends
  float reaction;       // seconds: start delay, steering lag
  float linePrecision;  // 1 holds the racing line, 0 wanders over the lane spread
  float mistakes;       // per minute: a twitch of the wheel and a lift
  float nitroSeconds;   // boost a driver has for the race
};
// The difficulty levels, 0 (easy) to driverSkillCount() - 1 (hard); others clamp.
const DriverSkill& driverSkill(int level);
int driverSkillCount();

// What a driver knows of its own car this step.
struct DriverCar {
  glm::vec3 position{0};
  glm::vec3 forward{0, 0, 1};
  glm::vec3 up{0, 1, 0};
  float speed = 0;  // m/s along the car's forward axis (negative reversing)
};

// Another car on the road, as this driver sees it.
struct NearbyCar {
  float along = 0;    // metres along the centre line
  float lateral = 0;  // metres right of the centre line
  float speed = 0;    // m/s along the road (negative: backing up the road)
};

// The car's handling that the plan depends on.
struct DriverCarData {
  float maxSpeedKmh = 160;
  float grip = 1.4f;
  float maxSteerAngle = 34;        // degrees, standing
  float highSpeedSteerAngle = 9;   // degrees, at top speed
  float wheelBase = 2.6f;
};

class ComputerDriver {
 public:
  // Prepares the driver for a track. `lane` is its offset (m) from the racing
  // line; `seed` makes its mistakes and wander its own.
  void setup(const RaceTrack& track, const DriverSkill& skill, const DriverCarData& car, float lane, uint32_t seed);

  // The green light: the driver goes after its reaction time.
  void go() { sinceGo_ = 0; }
  // One step of `dt` seconds. `place` is the car's place on the centre line.
  VehicleControls step(float dt, const DriverCar& me, const TrackPlace& place, const std::vector<NearbyCar>& others);

  // Stuck or off the road for too long: the caller puts the car back on the
  // line (resetPose) and calls resetDone.
  bool wantsReset() const { return wantsReset_; }
  void resetDone();
  // Where a reset puts the car: on the racing line a little behind where it was
  // last on the road (so never past a line it has not crossed), facing along it.
  void resetPose(const TrackPlace& place, glm::vec3* position, float* yawDegrees) const;
  // The same at a distance along the centre line.
  void resetPoseAt(float along, glm::vec3* position, float* yawDegrees) const;

  // The planned speed (m/s) at a distance along the centre line.
  float plannedSpeed(float along) const;
  float lateralAt(float along) const;  // racing line, metres right of the centre
  const DriverSkill& skill() const { return *skill_; }
  int resets() const { return resets_; }

 private:
  float random01();

  const DriverSkill* skill_ = nullptr;
  DriverCarData car_;
  TrackLine centre_;
  std::vector<float> lateral_;  // racing line offset per centre point
  std::vector<float> plan_;     // m/s per centre point
  float halfWidth_ = 6;
  float lane_ = 0;
  uint32_t rng_ = 1;
  float sinceGo_ = -1;  // < 0: not started
  float steer_ = 0;
  float avoid_ = 0;     // extra sideways offset while passing
  float wander_ = 0, wanderPhase_ = 0;
  float mistake_ = 0, mistakeSteer_ = 0;
  float nitroLeft_ = 0;
  float stuck_ = 0, off_ = 0, flipped_ = 0, reversing_ = 0, trouble_ = 0;
  float headway_ = 0, sinceHeadway_ = 0;  // metres gained along the road, and for how long
  float lastAlong_ = -1;                  // < 0: not yet seen
  bool wantsReset_ = false;
  bool onRoadSeen_ = false;
  TrackPlace lastOnRoad_;
  int resets_ = 0;
};

}  // namespace sd
