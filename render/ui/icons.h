// Built-in UI icons, drawn procedurally: white shapes whose alpha is the
// coverage, so an Image's colour tints them. Names: circle, ring, arrow
// (pointing right; turn it for other directions), wheel (a steering wheel),
// pedal, pause, star, heart, coin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sd {

// The icon names above.
const std::vector<std::string>& builtinIconNames();
// RGBA pixels (size x size, rows top-down) of an icon, or empty when unknown.
std::vector<uint8_t> rasterizeIcon(const std::string& name, int size);

}  // namespace sd
