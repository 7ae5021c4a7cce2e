// What the user interface drew this frame, seen through Dear ImGui's draw lists:
// a fingerprint to tell whether it changed, and a second drawing of the same lists
// (into a kept picture, see picture_layer.h).
#pragma once

#include <cstdint>

namespace sd {

// Fingerprint of the current ImGui context's last rendered draw data (vertices,
// indices, clip rectangles, textures, display size); 0 when there is none.
uint64_t uiDrawFingerprint();
// Sum of the areas of the last rendered draw data's triangles, in framebuffer
// pixels (overlaps counted each time): about what drawing it costs a rasteriser.
double uiDrawArea();
// Draws the last rendered draw data again into the bound framebuffer, through
// ImGui's OpenGL 3 backend. No-op when there is none.
void redrawUi();

}  // namespace sd
