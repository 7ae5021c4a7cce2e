#include "platform/racing/race_track.h"

#include <algorithm>
#include <cmath>

#include "engine/registry.h"

namespace sd {

namespace {
glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }
float cross2(const glm::vec2& a, const glm::vec2& b) { return a.x * b.y - a.y * b.x; }
}  // namespace

std::string RaceTrack::problem() const {
  if (centreLine.size() < 8) return "the centre line needs at least 8 points";
  if (racingLine.size() != centreLine.size()) return "the racing line must have as many points as the centre line";
  if (halfWidth <= 1) return "halfWidth must be more than 1 m";
  if (gridSpots.size() < 2) return "at least 2 grid spots are needed";
  if (checkpoints.size() < 3) return "at least 3 checkpoints are needed";
  int last = 0;
  for (int c : checkpoints) {
    if (c <= last || c >= static_cast<int>(centreLine.size()))
      return "checkpoints must be ascending indices of the centre line, none 0";
    last = c;
  }
  return "";
}

TrackLine::TrackLine(std::vector<glm::vec3> points) : points_(std::move(points)) {
  starts_.resize(points_.size());
  float s = 0;
  for (size_t i = 0; i < points_.size(); ++i) {
    starts_[i] = s;
    s += glm::length(flat(points_[(i + 1) % points_.size()] - points_[i]));
  }
  length_ = s;
  bounds_.resize(points_.size());
  for (size_t i = 0; i < points_.size(); ++i) {
    const glm::vec2 a = flat(points_[i]), b = flat(points_[(i + 1) % points_.size()]);
    bounds_[i] = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
}

glm::vec3 TrackLine::direction(int i) const {
  glm::vec3 d = point(i + 1) - point(i - 1);
  d.y = 0;
  float l = glm::length(d);
  return l > 1e-6f ? d / l : glm::vec3(0, 0, 1);
}

glm::vec3 TrackLine::rightAt(int i) const {
  glm::vec3 d = direction(i);
  // +Z forward and +X right: right = forward turned a quarter clockwise from above.
  return {d.z, 0, -d.x};
}

namespace {
// The foot of the perpendicular from q on the segment a..b.
struct Foot {
  glm::vec2 ab;
  float len2, t, gap2;  // gap2: squared distance from q to the foot
};
Foot footOn(const glm::vec2& a, const glm::vec2& b, const glm::vec2& q) {
  Foot f;
  f.ab = b - a;
  f.len2 = glm::dot(f.ab, f.ab);
  f.t = f.len2 > 1e-9f ? std::clamp(glm::dot(q - a, f.ab) / f.len2, 0.0f, 1.0f) : 0.0f;
  const glm::vec2 gap = q - (a + f.ab * f.t);
  f.gap2 = glm::dot(gap, gap);
  return f;
}
}  // namespace

TrackPlace TrackLine::onSegment(const glm::vec3& p, int s) const {
  glm::vec2 a = flat(point(s)), q = flat(p);
  const Foot f = footOn(a, flat(point(s + 1)), q);
  const glm::vec2 ab = f.ab;
  const float len2 = f.len2, t = f.t;
  TrackPlace place;
  place.segment = wrap(s);
  place.along = startOf(s) + std::sqrt(len2) * t;
  place.distance = std::sqrt(f.gap2);
  float side = len2 > 1e-9f ? cross2(ab, q - a) : 0.0f;
  // cross(ab, aq) > 0 means q is to the left when looking from above with +Z ahead.
  place.lateral = side > 0 ? -place.distance : place.distance;
  return place;
}

TrackPlace TrackLine::locate(const glm::vec3& p, int hint, int window) const {
  TrackPlace best;
  if (empty()) return best;
  best.distance = 1e30f;
  int n = size();
  int from = 0, count = n;
  if (hint >= 0 && 2 * window + 1 < n) {
    from = hint - window;
    count = 2 * window + 1;
  }
  // The first segment at the least distance; the distances are compared as
  // onSegment works them out, but only where the squared one is smaller.
  const glm::vec2 q = flat(p);
  // A segment whose box is already further than the hint's segment cannot be the
  // nearest (with room for rounding): its distance is not worked out at all.
  float bound = 1e30f;
  if (hint >= 0) bound = footOn(flat(point(hint)), flat(point(hint + 1)), q).gap2 * 1.001f + 1e-6f;
  float bestGap2 = 0;
  int bestSegment = -1;
  for (int k = 0; k < count; ++k) {
    const int s = from + k;
    const glm::vec4& box = bounds_[wrap(s)];
    const float dx = std::max({box.x - q.x, 0.0f, q.x - box.z}), dz = std::max({box.y - q.y, 0.0f, q.y - box.w});
    if (dx * dx + dz * dz > bound) continue;
    const float gap2 = footOn(flat(point(s)), flat(point(s + 1)), q).gap2;
    if (bestSegment >= 0 && !(gap2 < bestGap2)) continue;
    const float d = std::sqrt(gap2);
    if (d < best.distance) {
      best.distance = d;
      bestGap2 = gap2;
      bestSegment = s;
    }
  }
  return bestSegment >= 0 ? onSegment(p, bestSegment) : best;
}

int TrackLine::segmentAt(float along, float* fraction) const {
  if (empty()) return 0;
  along = std::fmod(along, length_);
  if (along < 0) along += length_;
  auto it = std::upper_bound(starts_.begin(), starts_.end(), along);
  int s = static_cast<int>(it - starts_.begin()) - 1;
  s = std::clamp(s, 0, size() - 1);
  if (fraction) {
    float seg = (s + 1 < size() ? starts_[s + 1] : length_) - starts_[s];
    *fraction = seg > 1e-6f ? (along - starts_[s]) / seg : 0.0f;
  }
  return s;
}

glm::vec3 TrackLine::ahead(const TrackPlace& place, float metres, float lateral) const {
  if (empty()) return {};
  float f = 0;
  int s = segmentAt(place.along + metres, &f);
  glm::vec3 p = glm::mix(point(s), point(s + 1), f);
  if (lateral != 0) {
    glm::vec3 r = glm::mix(rightAt(s), rightAt(s + 1), f);
    float l = glm::length(r);
    if (l > 1e-6f) p += r / l * lateral;
  }
  return p;
}

float TrackLine::curvature(int i) const {
  glm::vec2 a = flat(point(i - 1)), b = flat(point(i)), c = flat(point(i + 1));
  glm::vec2 u = b - a, v = c - b;
  float lu = glm::length(u), lv = glm::length(v);
  if (lu < 1e-4f || lv < 1e-4f) return 0;
  float turn = std::atan2(std::abs(cross2(u, v)), glm::dot(u, v));
  return turn / (0.5f * (lu + lv));
}

bool CrossLine::crossedBy(const glm::vec3& from, const glm::vec3& to) const {
  glm::vec2 p = flat(from), q = flat(to);
  glm::vec2 move = q - p;
  if (glm::dot(move, forward) <= 0) return false;
  glm::vec2 e = b - a;
  float denom = cross2(move, e);
  if (std::abs(denom) < 1e-9f) return false;
  // p + move*t = a + e*u, with both t and u within the segments. The car's end
  // point may lie on the line (t = 1): it then counts now, not at the next step.
  float t = cross2(a - p, e) / denom;
  float u = cross2(a - p, move) / denom;
  return t > 0 && t <= 1 && u >= 0 && u <= 1;
}

CrossLine crossLineAt(const TrackLine& centre, int i, float halfWidth) {
  CrossLine line;
  glm::vec3 c = centre.point(i);
  glm::vec3 r = centre.rightAt(i);
  float half = halfWidth + 0.5f;
  line.a = flat(c - r * half);
  line.b = flat(c + r * half);
  line.forward = flat(centre.direction(i));
  return line;
}

SD_COMPONENT(RaceTrack) {
  t.field("trackName", &RaceTrack::trackName);
  t.field("centreLine", &RaceTrack::centreLine);
  t.field("racingLine", &RaceTrack::racingLine);
  t.field("halfWidth", &RaceTrack::halfWidth);
  t.field("gridSpots", &RaceTrack::gridSpots);
  t.field("checkpoints", &RaceTrack::checkpoints);
}

}  // namespace sd
