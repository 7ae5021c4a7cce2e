// A texture's mipmap levels made on the processor: each level from the 2x2
// texels above it, down to 1x1. A software rasteriser makes mipmaps
// (glGenerateMipmap) by drawing each level, and compiles the drawing code the
// first time: tens of milliseconds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace sd {

struct MipChain {
  // Box: the rounded average of the four texels. AsDriver: the two texels of each
  // row halfway to each other, then the two rows, each step rounded in 1/256ths as
  // the software rasteriser's own mipmaps are, texel for texel.
  enum class Filter { Box, AsDriver };
  std::vector<std::vector<uint8_t>> levels;
  std::vector<glm::ivec2> sizes;
  MipChain() = default;
  MipChain(int w, int h, const uint8_t* rgba, Filter filter = Filter::Box) {
    auto halfway = [](int a, int b) { return a + (((b - a) * 128 + 128) >> 8); };
    levels.emplace_back(rgba, rgba + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    sizes.emplace_back(w, h);
    while (w > 1 || h > 1) {
      const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
      const std::vector<uint8_t>& src = levels.back();
      std::vector<uint8_t> dst(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4);
      for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
          const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
          const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
          auto at = [&](int sx, int sy, int c) { return src[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4 + static_cast<size_t>(c)]; };
          for (int c = 0; c < 4; ++c)
            dst[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
                static_cast<uint8_t>(
                    filter == Filter::Box
                        ? (at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c) + 2) / 4
                        : halfway(halfway(at(x0, y0, c), at(x1, y0, c)), halfway(at(x0, y1, c), at(x1, y1, c))));
        }
      levels.push_back(std::move(dst));
      sizes.emplace_back(nw, nh);
      w = nw;
      h = nh;
    }
  }
};

}  // namespace sd
