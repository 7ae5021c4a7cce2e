// The frame as the window draws it: the 3D view, then the UI over it, with the
// UI kept as a picture while it stands still.
//
// A UI that did not change for two frames and draws more than a screenful (a
// menu's panels) is drawn first into a 1x1 probe, whose draw-list fingerprint
// tells whether it changed, and only then into the kept picture (PictureLayer)
// laid over the 3D view. Laying the picture over costs about one screenful of
// texture reads: worth it only for a UI that draws more than that, not for a few
// buttons over the game. When neither the UI nor the 3D view changed, nothing is
// drawn and the window keeps showing the last frame.
//
// Needs a current GL 3.3 core context; the UI renderer may be absent (3D only).
#pragma once

#include <cstdint>
#include <string>

#include "render/picture_layer.h"

namespace sd {

class Engine;
class Renderer;
class UiRenderer;

class UiPictureCache {
 public:
  // Draws the frame into the window's framebuffer; `overlay` (may be empty) is
  // debug text over everything, which keeps the UI out of the cache. With
  // `mayHold`, returns false without drawing when the window already shows this
  // very frame. `ui` is nullptr when there is no UI.
  bool draw(Engine& engine, Renderer& renderer, UiRenderer* ui, int width, int height, bool mayHold,
            const std::string& overlay);
  void destroy();

 private:
  PictureLayer picture_, probe_;
  uint64_t lastPrint_ = 0, pictured_ = 0;  // the last frame's UI, the kept picture's
  int still_ = 0;                          // frames the UI did not change
  double area_ = 0;                        // pixels the last UI drew (overlaps counted)
};

}  // namespace sd
