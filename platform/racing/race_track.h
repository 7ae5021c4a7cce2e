// RaceTrack: the data of one race track, on the track's root object, and the
// geometry the race needs from it (progress along the road, lines to cross).
//
//   {"type": "RaceTrack", "trackName": "Coastal Road", "halfWidth": 7,
//    "centreLine": [[0, 0, 0], [0, 0, 4], ...],     closed loop, driving order,
//    "racingLine": [[0.5, 0, 0], [1, 0, 4], ...],   same count, point i across from centre i
//    "gridSpots": [[x, y, z, yawDegrees], ...],      >= 8, pole first, behind the line
//    "checkpoints": [40, 95, 160]}                   ascending centre indices, none 0
//
// Point 0 of the centre line lies on the start/finish line. Every line the race
// counts (the finish and each checkpoint) runs across the road through its centre
// point, perpendicular to the road there, 2 x halfWidth + 1 m long. A car crosses
// a line when the segment from its previous to its current position cuts it going
// the driving way; going backwards over it counts for nothing.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/object.h"

namespace sd {

class RaceTrack : public Component {
 public:
  std::string trackName;
  std::vector<glm::vec3> centreLine;
  std::vector<glm::vec3> racingLine;
  float halfWidth = 6;
  std::vector<glm::vec4> gridSpots;
  std::vector<int> checkpoints;

  // What is wrong with the data ("" when it is usable): too few points, lines of
  // different lengths, checkpoints out of order or out of range.
  std::string problem() const;
};

// Where a car is along a closed centre line.
struct TrackPlace {
  int segment = 0;       // from point `segment` to the next one
  float along = 0;       // metres from point 0 along the line, 0..length
  float lateral = 0;     // metres to the right of the line (negative: left)
  float distance = 0;    // metres from the line (horizontal)
};

// The geometry of a closed loop of points, measured on the ground plane.
class TrackLine {
 public:
  TrackLine() = default;
  explicit TrackLine(std::vector<glm::vec3> points);

  int size() const { return static_cast<int>(points_.size()); }
  bool empty() const { return points_.size() < 3; }
  float length() const { return length_; }
  const glm::vec3& point(int i) const { return points_[wrap(i)]; }
  // Distance along the loop from point 0 to point i.
  float startOf(int i) const { return starts_[wrap(i)]; }
  // Unit direction of the road at point i (from the point before to the one after).
  glm::vec3 direction(int i) const;
  // Unit vector to the right of the road at point i (horizontal).
  glm::vec3 rightAt(int i) const;
  int wrap(int i) const {
    int n = size();
    return n == 0 ? 0 : ((i % n) + n) % n;
  }
  // Nearest place to `p`. With a hint (the segment of the last place) only the
  // `window` segments either side are searched, which keeps a car from jumping
  // to a part of the road that passes close by; hint < 0 searches the whole loop.
  TrackPlace locate(const glm::vec3& p, int hint = -1, int window = 12) const;
  // The point `metres` further along the loop from `place`, moved `lateral`
  // metres to the right.
  glm::vec3 ahead(const TrackPlace& place, float metres, float lateral = 0) const;
  // Segment index and the fraction along it for a distance along the loop.
  int segmentAt(float along, float* fraction = nullptr) const;
  // Curvature (1/m) at point i, from the turn between its neighbours.
  float curvature(int i) const;

 private:
  TrackPlace onSegment(const glm::vec3& p, int s) const;
  std::vector<glm::vec3> points_;
  std::vector<float> starts_;
  std::vector<glm::vec4> bounds_;  // per segment on the ground: min x, min z, max x, max z
  float length_ = 0;
};

// A line across the road that cars cross.
struct CrossLine {
  glm::vec2 a{0}, b{0};      // ends, on the ground plane (x, z)
  glm::vec2 forward{0, 1};   // the driving direction through it
  // True when moving from `from` to `to` cuts the line going forwards.
  bool crossedBy(const glm::vec3& from, const glm::vec3& to) const;
};

// The line across the road at centre point i.
CrossLine crossLineAt(const TrackLine& centre, int i, float halfWidth);

}  // namespace sd
