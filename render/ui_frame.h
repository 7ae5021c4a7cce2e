// What the user interface drew this frame, seen through Dear ImGui's draw lists:
// a fingerprint to tell whether it changed, and a second drawing of the same lists
// (into a kept picture, see picture_layer.h).
#pragma once

#include <cstdint>
#include <vector>

#include "render/damage.h"
#include "render/ui/ui_renderer.h"

namespace sd {

// Fingerprint of the current ImGui context's last rendered draw data (vertices,
// indices, clip rectangles, textures, display size); 0 when there is none.
uint64_t uiDrawFingerprint();
// Sum of the areas of the last rendered draw data's triangles, in framebuffer
// pixels (overlaps counted each time): about what drawing it costs a rasteriser.
double uiDrawArea();
// Draws the last rendered draw data again into the bound framebuffer, through
// the UI's own drawing (ui/ui_draw.h); with `clip`, only those framebuffer pixels (origin at
// the bottom left, as GL counts them). No-op when there is none.
void redrawUi(const PixelRect* clip = nullptr);
// Draws again, clipped to `clip`, only the widgets of the last rendered draw
// data whose piece (uiPieces of the same `spans`) reaches it: a small change
// costs the few widgets around it, not the whole UI.
void redrawUiParts(const PixelRect& clip, const std::vector<UiSpan>& spans,
                   const std::vector<DrawnPiece>& pieces);
// The widgets of the last rendered draw data as pieces (damage.h): each span's
// look (vertices, indices, textures, clip rectangles) and its rectangle in
// framebuffer pixels (origin at the bottom left). False when the draw data holds
// more than the background list the spans describe (other ImGui windows, the
// overlay): then only a whole redraw is right.
bool uiPieces(const std::vector<UiSpan>& spans, std::vector<DrawnPiece>& out);
// The rectangles (framebuffer pixels, origin at the bottom left) in which the
// widgets of `spans` hide at least `opacity` of what lies under (see
// UiSpan::cover), each with the index of the span that hides it: 0.9 a panel
// that shows what is under only faintly, 0.5 also the dark layer behind a pop-up.
std::vector<Cover> uiCover(const std::vector<UiSpan>& spans, float opacity = 0.9f);
// True when one widget of `spans` (of the last rendered draw data) is an opaque
// fill over every pixel of the framebuffer, unclipped (a full-screen advert):
// nothing drawn before it shows.
bool uiHidesWindow(const std::vector<UiSpan>& spans);

}  // namespace sd
