// Textures generated from a name, so materials look like something without image
// files: "checker", "asphalt", "road" (asphalt with lane lines along v), "grass",
// "dirt", "sand", "stripes", "bricks", "wood", "water", "metal", "noise", "white".
// Deterministic: the same name gives the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sd {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

// Fills `out` with the texture `name` at `size` x `size` pixels; false when the
// name is not a procedural texture.
bool makeProceduralTexture(const std::string& name, Image& out, int size = 256);

}  // namespace sd
