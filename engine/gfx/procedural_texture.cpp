/*
 * Builds an RGBA image from a texture name. A chain of comparisons picks one lambda for the name,
 * then a single loop calls it at each pixel centre with u and v between 0 and 1 plus the integer
 * pixel position, clamps the colour and stores it as bytes. Patterns rest on an integer hash:
 * lattice values come from it, noise blends neighbouring ones, and summed octaves add finer
 * detail. Nothing is kept between calls.
 */
#include "engine/gfx/procedural_texture.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/glm.hpp>

namespace sd {

namespace {

uint32_t hash3(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float lattice(int x, int y, int period, uint32_t seed) {
  // C++ % keeps the dividend's sign, hence the second step: with period 8, x = -1 gives 7 and x =
  // 8 gives 0. Opposite edges thus share values and the noise tiles.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  return static_cast<float>(hash3(x, y, seed) & 0xffffu) / 65535.0f;
}

// Tileable value noise in 0..1 with `cells` lattice cells across the texture.
float noise(float u, float v, int cells, uint32_t seed) {
  float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  // Smoothstep flattens the slope at cell borders, hiding the grid: 0.25 becomes 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = lattice(ix, iy, cells, seed), b = lattice(ix + 1, iy, cells, seed);
  float c = lattice(ix, iy + 1, cells, seed), d = lattice(ix + 1, iy + 1, cells, seed);
  return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fy);
}

float fbm(float u, float v, int cells, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Doubling the cells also doubles the wrap period, so each octave still tiles.
    sum += amp * noise(u, v, cells << o, seed + static_cast<uint32_t>(o));
    norm += amp;
    amp *= 0.5f;
  }
  // Four octaves weigh 0.9375 together; dividing by that restores the 0..1 range. Zero octaves
  // would divide 0 by 0.
  return sum / norm;
}

float grain(int x, int y, uint32_t seed) { return static_cast<float>(hash3(x, y, seed) & 0xffu) / 255.0f; }

using Shader = std::function<glm::vec3(float u, float v, int x, int y)>;

}  // namespace

bool makeProceduralTexture(const std::string& name, Image& out, int size) {
  const float S = static_cast<float>(size);
  Shader f;
  if (name == "white") {
    f = [](float, float, int, int) { return glm::vec3(1); };
  } else if (name == "checker") {
    f = [](float u, float v, int, int) {
      bool odd = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2;
      return glm::vec3(odd ? 1.0f : 0.78f);
    };
  } else if (name == "noise") {
    f = [](float u, float v, int, int) { return glm::vec3(0.8f + 0.2f * fbm(u, v, 8, 4, 1)); };
  } else if (name == "asphalt" || name == "road") {
    bool lines = name == "road";
    f = [lines, S](float u, float v, int x, int y) {
      float n = 0.85f + 0.1f * fbm(u, v, 8, 3, 7) + 0.1f * (grain(x, y, 3) - 0.5f);
      glm::vec3 c = glm::vec3(0.30f, 0.30f, 0.32f) * n;
      if (lines) {
        float px = 2.0f / S;  // anti-aliasing width
        // Coverage is 0.5 exactly at the line's border and ramps from 0 to 1 over px, which is two
        // pixels wide.
        auto band = [px](float d, float half) { return std::clamp((half - std::abs(d)) / px + 0.5f, 0.0f, 1.0f); };
        float edge = std::max(band(u - 0.06f, 0.012f), band(u - 0.94f, 0.012f));
        float dash = std::fmod(v * 4.0f, 1.0f) < 0.55f ? band(u - 0.5f, 0.012f) : 0.0f;
        c = glm::mix(c, glm::vec3(0.95f, 0.95f, 0.9f), std::max(edge, dash));
      }
      return c;
    };
  } else if (name == "grass") {
    f = [](float u, float v, int x, int y) {
      float n = fbm(u, v, 4, 4, 11);
      glm::vec3 c = glm::mix(glm::vec3(0.30f, 0.55f, 0.18f), glm::vec3(0.45f, 0.70f, 0.25f), n);
      return c * (0.9f + 0.2f * grain(x, y, 5));
    };
  } else if (name == "dirt") {
    f = [](float u, float v, int x, int y) {
      float n = fbm(u, v, 4, 4, 21);
      glm::vec3 c = glm::mix(glm::vec3(0.42f, 0.30f, 0.20f), glm::vec3(0.58f, 0.45f, 0.30f), n);
      return c * (0.88f + 0.24f * grain(x, y, 9));
    };
  } else if (name == "sand") {
    f = [](float u, float v, int x, int y) {
      float n = fbm(u, v, 4, 3, 31);
      return glm::mix(glm::vec3(0.86f, 0.78f, 0.58f), glm::vec3(0.95f, 0.89f, 0.70f), n) *
             (0.93f + 0.14f * grain(x, y, 13));
    };
  } else if (name == "stripes") {
    f = [](float u, float v, int, int) {
      return glm::vec3(std::fmod((u + v) * 4.0f, 1.0f) < 0.5f ? 1.0f : 0.18f);
    };
  } else if (name == "bricks") {
    f = [](float u, float v, int x, int y) {
      float row = v * 8;
      // Odd rows shift by half a brick. For u = 0.3, v = 0.2: row is 1.6, col is 1.7, so the brick
      // is (1, 1).
      float off = static_cast<int>(row) % 2 ? 0.5f : 0.0f;
      float col = u * 4 + off;
      bool mortar = std::fmod(row, 1.0f) < 0.08f || std::fmod(col, 1.0f) < 0.04f;
      if (mortar) return glm::vec3(0.8f);
      float tone = lattice(static_cast<int>(col), static_cast<int>(row), 64, 41);
      return glm::vec3(0.70f, 0.33f, 0.24f) * (0.85f + 0.25f * tone) * (0.95f + 0.1f * grain(x, y, 2));
    };
  } else if (name == "wood") {
    f = [](float u, float v, int, int) {
      // Twelve whole periods across u, bent by the noise by up to two more.
      float rings = std::sin((u * 12 + 2.0f * fbm(u, v, 4, 3, 51)) * 6.2831853f) * 0.5f + 0.5f;
      return glm::mix(glm::vec3(0.55f, 0.37f, 0.20f), glm::vec3(0.72f, 0.52f, 0.30f), rings);
    };
  } else if (name == "water") {
    f = [](float u, float v, int, int) {
      float n = fbm(u, v, 4, 4, 61);
      // Peaks where n is 0.5 and falls off fast (n = 0.6 gives 0.26), leaving thin bright veins.
      float caustic = std::pow(1.0f - std::abs(2 * n - 1), 6.0f);
      return glm::mix(glm::vec3(0.75f, 0.88f, 0.95f), glm::vec3(1.0f), caustic);
    };
  } else if (name == "metal") {
    f = [](float u, float v, int x, int) {
      // u crosses only 1.28 cells while v crosses 64, which stretches the noise into streaks along
      // u. Fixing y at 0 gives each pixel column one grain value.
      return glm::vec3(0.8f + 0.1f * noise(u * 0.02f, v, 64, 71) + 0.05f * grain(x, 0, 3));
    };
  } else {
    // Returns before `out` is touched, so an unknown name leaves the caller's image as it was.
    return false;
  }
  out.width = out.height = size;
  // The fill makes alpha opaque; the loop below writes only the three colour bytes.
  out.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The clamp matters: sand can reach 0.95 * 1.07, which rounds to 259 and would wrap to 3 as
      // a byte.
      glm::vec3 c = glm::clamp(f((static_cast<float>(x) + 0.5f) / S, (static_cast<float>(y) + 0.5f) / S, x, y),
                               glm::vec3(0), glm::vec3(1));
      auto* px = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
      for (int k = 0; k < 3; ++k) px[k] = static_cast<uint8_t>(std::lround(c[k] * 255.0f));
    }
  return true;
}

}  // namespace sd
