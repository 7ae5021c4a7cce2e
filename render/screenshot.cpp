/*
 * Reads the bound read framebuffer back into memory, reverses its row order and, for a screenshot,
 * packs the pixels to RGB for stb's PNG writer; a zero width or height yields no pixels, which the
 * save reports as false.
 */
#include "render/screenshot.h"

#include <stb/stb_image_write.h>

#include "render/gl.h"

namespace sd {

std::vector<uint8_t> readPixels(int width, int height) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  if (px.empty()) return px;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows inward from both ends: of 5 rows, 0 and 1 trade with 4 and 3, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = px.data() + static_cast<size_t>(y) * row;
    uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  return px;
}

bool saveScreenshot(const std::string& path, int width, int height) {
  auto px = readPixels(width, height);
  if (px.empty()) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0, j = 0; i < px.size(); i += 4, j += 3) {
    rgb[j] = px[i];
    rgb[j + 1] = px[i + 1];
    rgb[j + 2] = px[i + 2];
  }
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace sd
