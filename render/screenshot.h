// Saves what was drawn to the bound framebuffer as a PNG (rows flipped, since GL
// reads bottom to top). Call it before the swap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sd {

// Reads `width` x `height` RGBA pixels of the bound read framebuffer, top row first.
std::vector<uint8_t> readPixels(int width, int height);
// Writes them as an RGB PNG; false when the file cannot be written.
bool saveScreenshot(const std::string& path, int width, int height);

}  // namespace sd
