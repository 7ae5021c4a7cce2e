/*
 * Draws small icons from formulas: a table pairs each name with a yes/no test of whether a point
 * lies inside the shape, and the rasteriser turns sampled answers into alpha. The tests work in a
 * square from -1 to 1, so they know nothing of the output size. The name list is derived from the
 * same table, so an entry added there is both listed and drawable. Table and list are built on
 * first use and only read afterwards.
 */
#include "render/ui/icons.h"

#include <cmath>
#include <functional>

namespace sd {

namespace {

constexpr float kPi = 3.14159265358979f;
using Shape = std::function<bool(float u, float v)>;  // u, v in [-1, 1], v down

// qx and qy say how far the point lies past the centre of the nearest corner arc. If either is not
// positive, the plain half-extents decide; otherwise the distance to that centre does. With hx
// 0.55, hy 0.92 and r 0.22, the point (0.5, 0.9) gives 0.17 and 0.20; the squares add up to
// 0.0689, more than 0.0484, so it is outside.
bool inRoundedBox(float u, float v, float hx, float hy, float r) {
  float qx = std::abs(u) - (hx - r), qy = std::abs(v) - (hy - r);
  if (qx <= 0 || qy <= 0) return std::abs(u) <= hx && std::abs(v) <= hy;
  return qx * qx + qy * qy <= r * r;
}

bool inStar(float u, float v) {
  // Even-odd test against the ten corners, first point straight up.
  float px[10], py[10];
  for (int i = 0; i < 10; ++i) {
    // Even corners are tips and odd ones the notches between them. The angle starts at -pi/2,
    // which is up because v grows downwards.
    float rad = i % 2 ? 0.4f : 0.97f;
    float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
    px[i] = rad * std::cos(a);
    py[i] = rad * std::sin(a) + 0.06f;  // optically centred
  }
  bool in = false;
  // j trails i and starts at 9, which closes the outline. A level edge never divides by zero, as
  // its ends cannot lie on different sides of v.
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((py[i] > v) != (py[j] > v) && u < (px[j] - px[i]) * (v - py[i]) / (py[j] - py[i]) + px[i])
      in = !in;
  return in;
}

const std::vector<std::pair<std::string, Shape>>& shapes() {
  static const std::vector<std::pair<std::string, Shape>> s = {
      {"circle", [](float u, float v) { return u * u + v * v <= 0.94f * 0.94f; }},
      {"ring",
       [](float u, float v) {
         float r = std::sqrt(u * u + v * v);
         return r >= 0.68f && r <= 0.94f;
       }},
      {"arrow",
       [](float u, float v) {
         if (u >= -0.8f && u <= 0.05f && std::abs(v) <= 0.22f) return true;
         // The head's half-height shrinks from 0.65 at u = 0.05 to 0 at the tip; halfway, at u =
         // 0.45, it is 0.325.
         return u >= 0.05f && u <= 0.85f && std::abs(v) <= 0.65f * (0.85f - u) / 0.8f;
       }},
      {"wheel",
       [](float u, float v) {
         float r = std::sqrt(u * u + v * v);
         if (r >= 0.7f && r <= 0.94f) return true;
         if (r <= 0.24f) return true;
         if (std::abs(v) <= 0.09f && std::abs(u) <= 0.8f) return true;
         return std::abs(u) <= 0.09f && v >= 0 && v <= 0.8f;
       }},
      {"pedal",
       [](float u, float v) {
         if (!inRoundedBox(u, v, 0.55f, 0.92f, 0.22f)) return false;
         // Grooves 0.12 tall start every 0.33. The lower bound on v keeps fmod's argument from
         // going negative, where its result would always pass the < 0.12 test.
         bool groove = std::abs(u) <= 0.36f && v >= -0.66f && v <= 0.66f &&
                       std::fmod(v + 0.66f, 0.33f) < 0.12f;
         return !groove;
       }},
      {"pause",
       [](float u, float v) {
         return std::abs(v) <= 0.7f &&
                (std::abs(u - 0.33f) <= 0.16f || std::abs(u + 0.33f) <= 0.16f);
       }},
      {"star", inStar},
      {"heart",
       [](float u, float v) {
         // The curve is written for y pointing up, hence the minus sign.
         float x = u * 1.22f, y = -v * 1.22f + 0.15f;
         float a = x * x + y * y - 1;
         return a * a * a - x * x * y * y * y <= 0;
       }},
      {"coin",
       [](float u, float v) {
         float r = std::sqrt(u * u + v * v);
         return r <= 0.94f && !(r >= 0.7f && r <= 0.77f);
       }},
      // A pair of quavers joined by a beam (the music switch).
      {"note",
       [](float u, float v) {
         auto head = [&](float cx, float cy) {
           float x = (u - cx) / 0.3f, y = (v - cy) / 0.22f;
           return x * x + y * y <= 1;
         };
         if (head(-0.5f, 0.62f) || head(0.42f, 0.5f)) return true;
         if (std::abs(u + 0.24f) <= 0.08f && v >= -0.62f && v <= 0.6f) return true;
         if (std::abs(u - 0.68f) <= 0.08f && v >= -0.74f && v <= 0.48f) return true;
         // The beam rises from the left stem to the right one.
         float top = -0.62f - (u + 0.24f) * 0.13f;
         // With v pointing down, top is the beam's lower edge: -0.62 at the left stem and about
         // -0.74 at the right one, where the stems end.
         return u >= -0.32f && u <= 0.76f && v >= top - 0.2f && v <= top;
       }},
      // A loudspeaker with two sound waves (the sound switch).
      {"speaker",
       [](float u, float v) {
         if (u >= -0.9f && u <= -0.5f && std::abs(v) <= 0.28f) return true;
         if (u >= -0.5f && u <= 0.05f && std::abs(v) <= 0.28f + (u + 0.5f) * 1.1f) return true;
         float r = std::sqrt((u - 0.05f) * (u - 0.05f) + v * v);
         bool wave = (r >= 0.36f && r <= 0.5f) || (r >= 0.66f && r <= 0.8f);
         // Keeps only the part of the rings inside a wedge opening to the right of the cone.
         return wave && u > 0.12f && std::abs(v) < (u - 0.05f) * 1.1f;
       }},
  };
  return s;
}

}  // namespace

const std::vector<std::string>& builtinIconNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (auto& [name, f] : shapes()) n.push_back(name);
    return n;
  }();
  return names;
}

std::vector<uint8_t> rasterizeIcon(const std::string& name, int size) {
  const Shape* shape = nullptr;
  for (auto& [n, f] : shapes())
    if (n == name) shape = &f;
  // Must come before the division by fs and the buffer size, which need a positive size.
  if (!shape || size <= 0) return {};
  constexpr int kSub = 4;  // 4x4 samples a pixel: smooth edges
  const float fs = static_cast<float>(size);
  auto sample = [&](int x, int y, int sx, int sy) {
    // Samples sit at the centres of the sub-cells: for size 2, x 0 and sx 0 this is 0.125 / 2 * 2
    // - 1 = -0.875.
    float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSub) / fs * 2 - 1;
    float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSub) / fs * 2 - 1;
    return (*shape)(u, v);
  };
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Where the four corner samples agree the pixel is taken as wholly in or
      // out (features are many pixels wide); only edge pixels get all sixteen.
      bool c0 = sample(x, y, 0, 0);
      int hits;
      if (c0 == sample(x, y, kSub - 1, 0) && c0 == sample(x, y, 0, kSub - 1) &&
          c0 == sample(x, y, kSub - 1, kSub - 1)) {
        hits = c0 ? kSub * kSub : 0;
      } else {
        hits = 0;
        for (int sy = 0; sy < kSub; ++sy)
          for (int sx = 0; sx < kSub; ++sx) hits += sample(x, y, sx, sy);
      }
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      // White even where alpha is 0, so linear filtering across an edge does not darken it.
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(hits * 255 / (kSub * kSub));
    }
  return px;
}

}  // namespace sd
