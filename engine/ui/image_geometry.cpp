/*
 * Builds the outline of an image's shape and cuts from it the part a fill covers, in y-down
 * coordinates. fillPolygon starts from shapeOutline; straight fills cut it with one half-plane,
 * while radial fills work in a space scaled to -1..1 and join the centre, two edge points found by
 * rayExit and the outline vertices between them. Both ways rely on the outline being convex, and
 * the radial one also on it containing the centre.
 */
#include "engine/ui/image_geometry.h"

#include <algorithm>
#include <cmath>

namespace sd {

namespace {

constexpr float kPi = 3.14159265358979f;

float cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Keeps the part of convex `poly` where f(p) >= 0 (f linear).
template <class F>
std::vector<glm::vec2> clipHalfPlane(const std::vector<glm::vec2>& poly, F f) {
  std::vector<glm::vec2> out;
  size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    glm::vec2 a = poly[i], b = poly[(i + 1) % n];
    float fa = f(a), fb = f(b);
    if (fa >= 0) out.push_back(a);
    // The signs differ, so the edge crosses the line at fa / (fa - fb) of its length: fa = 3 and
    // fb = -1 give 0.75. Differing signs also keep the divisor from being 0.
    if ((fa >= 0) != (fb >= 0)) out.push_back(a + (b - a) * (fa / (fa - fb)));
  }
  return out;
}

// Where the ray from the origin at `angle` leaves the convex polygon `q` (which
// contains the origin).
glm::vec2 rayExit(const std::vector<glm::vec2>& q, float angle) {
  glm::vec2 d(std::cos(angle), std::sin(angle));
  float best = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    glm::vec2 a = q[i], e = q[(i + 1) % q.size()] - a;
    float denom = cross(d, e);
    // An edge parallel to the ray has no single crossing; its neighbours supply the exit point.
    if (std::abs(denom) < 1e-9f) continue;
    float t = cross(a, e) / denom;
    float u = cross(a, d) / denom;
    // u is the position along the edge. The slack keeps a ray through a vertex from slipping
    // between two edges by rounding, and taking the largest t settles which hit counts when both
    // match.
    if (t > 0 && u >= -1e-4f && u <= 1 + 1e-4f) best = std::max(best, t);
  }
  return d * best;
}

}  // namespace

std::vector<glm::vec2> shapeOutline(ImageShape shape, const UiRect& r, float cornerRadius,
                                    int segments) {
  segments = std::max(segments, 1);
  glm::vec2 size = r.size();
  std::vector<glm::vec2> out;
  if (size.x <= 0 || size.y <= 0) return out;
  if (shape == ImageShape::Circle) {
    glm::vec2 c = r.center(), h = size * 0.5f;
    // The loop stops short of n because the last point joins the first implicitly; repeating it
    // would add a zero-length edge.
    int n = segments * 4;
    for (int i = 0; i < n; ++i) {
      float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
      out.push_back(c + h * glm::vec2(std::cos(a), std::sin(a)));
    }
    return out;
  }
  float rad = std::clamp(cornerRadius, 0.0f, std::min(size.x, size.y) * 0.5f);
  if (shape == ImageShape::Rect || rad <= 0) {
    return {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  }
  // Corner arcs in clockwise screen order: top-left, top-right, bottom-right, bottom-left.
  const glm::vec2 centers[4] = {{r.min.x + rad, r.min.y + rad},
                                {r.max.x - rad, r.min.y + rad},
                                {r.max.x - rad, r.max.y - rad},
                                {r.min.x + rad, r.max.y - rad}};
  for (int k = 0; k < 4; ++k) {
    // With y down, kPi points left and 1.5 * kPi up, so the top-left arc runs from the left edge
    // to the top one. Each later corner starts a quarter turn further on.
    float a0 = kPi + static_cast<float>(k) * kPi * 0.5f;
    for (int i = 0; i <= segments; ++i) {
      float a = a0 + kPi * 0.5f * static_cast<float>(i) / static_cast<float>(segments);
      out.push_back(centers[k] + rad * glm::vec2(std::cos(a), std::sin(a)));
    }
  }
  return out;
}

std::vector<glm::vec2> fillPolygon(ImageShape shape, const UiRect& r, float cornerRadius,
                                   FillMethod method, int origin, bool clockwise, float amount,
                                   int segments) {
  std::vector<glm::vec2> outline = shapeOutline(shape, r, cornerRadius, segments);
  if (method == FillMethod::None || amount >= 1.0f) return outline;
  if (amount <= 0.0f || outline.empty()) return {};
  glm::vec2 size = r.size();
  switch (method) {
    case FillMethod::Horizontal:
      if (origin == 1) {
        float lim = r.max.x - amount * size.x;
        return clipHalfPlane(outline, [lim](glm::vec2 p) { return p.x - lim; });
      } else {
        float lim = r.min.x + amount * size.x;
        return clipHalfPlane(outline, [lim](glm::vec2 p) { return lim - p.x; });
      }
    case FillMethod::Vertical:
      if (origin == 1) {  // from the top down
        float lim = r.min.y + amount * size.y;
        return clipHalfPlane(outline, [lim](glm::vec2 p) { return lim - p.y; });
      } else {  // from the bottom up
        float lim = r.max.y - amount * size.y;
        return clipHalfPlane(outline, [lim](glm::vec2 p) { return p.y - lim; });
      }
    case FillMethod::Radial: {
      // Angles are measured in the rectangle's normalised space ([-1, 1] on both
      // axes), so a quarter reaches exactly corner to corner. With y down, a
      // growing angle turns clockwise on screen.
      glm::vec2 c = r.center(), half = size * 0.5f;
      std::vector<glm::vec2> q;
      q.reserve(outline.size());
      for (auto p : outline) q.push_back((p - c) / half);
      static const float kOrigins[4] = {0.5f * kPi, 0.0f, -0.5f * kPi, kPi};
      float sweep = amount * 2 * kPi;
      float start = kOrigins[std::clamp(origin, 0, 3)];
      if (!clockwise) start -= sweep;  // the same region, swept clockwise from its other end
      auto param = [&](glm::vec2 v) {
        // fmod keeps the sign of its first operand, so negative results are shifted by a full turn
        // to give the clockwise angle past start.
        float s = std::fmod(std::atan2(v.y, v.x) - start, 2 * kPi);
        return s < 0 ? s + 2 * kPi : s;
      };
      std::vector<std::pair<float, glm::vec2>> inside;
      const float eps = 1e-5f;
      for (auto v : q) {
        float s = param(v);
        // Vertices at the very ends of the sweep are left out because rayExit supplies those
        // points below; keeping them would double a vertex.
        if (s > eps && s < sweep - eps) inside.emplace_back(s, v);
      }
      // The outline's first vertex may lie in the middle of the sweep, so outline order is not
      // sweep order; unsorted, the polygon could cross itself.
      std::sort(inside.begin(), inside.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<glm::vec2> out;
      out.push_back(c);
      out.push_back(c + rayExit(q, start) * half);
      for (auto& [s, v] : inside) out.push_back(c + v * half);
      out.push_back(c + rayExit(q, start + sweep) * half);
      return out;
    }
    case FillMethod::None:
      break;
  }
  return outline;
}

UiRect fitAspect(const UiRect& r, float aspect) {
  glm::vec2 size = r.size();
  if (aspect <= 0 || size.x <= 0 || size.y <= 0) return r;
  // A rectangle wider than the texture keeps its height, otherwise its width: aspect 1 in 200 by
  // 100 gives 100 by 100.
  glm::vec2 fit = size.x / size.y > aspect ? glm::vec2(size.y * aspect, size.y)
                                           : glm::vec2(size.x, size.x / aspect);
  glm::vec2 min = r.center() - fit * 0.5f;
  return {min, min + fit};
}

float polygonArea(const std::vector<glm::vec2>& poly) {
  float a = 0;
  // The modulo closes the polygon from its last vertex to its first; an empty list gives 0.
  for (size_t i = 0; i < poly.size(); ++i) a += cross(poly[i], poly[(i + 1) % poly.size()]);
  return a * 0.5f;
}

}  // namespace sd
