// Textures generated from a name, so materials look like something without image
// files: "checker", "asphalt", "road" (asphalt with lane lines along v), "grass",
// "dirt", "sand", "stripes", "bricks", "wood", "water", "metal", "noise", "white".
// Deterministic: the same name gives the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sd {

// Its own name: the UI's Image component is sd::Image, and two classes of one
// name in two shared libraries make the loader mix up their destructors.
struct TextureImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};
// The name the renderer still uses; it must not meet engine/ui/graphics.h.
using Image = TextureImage;

// Fills `out` with the texture `name` at `size` x `size` pixels; false when the
// name is not a procedural texture.
bool makeProceduralTexture(const std::string& name, TextureImage& out, int size = 256);

}  // namespace sd
