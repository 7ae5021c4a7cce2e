// The frame as the window draws it: the 3D view, then the UI over it, drawn
// again only where something changed.
//
// While the camera, the sun and the settings stand (a menu, a pause), nothing
// is drawn whole: the renderer keeps the 3D view and redraws only where objects
// moved (Renderer::renderKept), the UI is compared widget by widget with its own kept
// picture (damage.h) and redrawn there (the 3D view under a nearly opaque panel
// only with every sixteenth frame, the widgets behind a panel or a pop-up's dark
// layer with every eighth), and in the rectangles holding every
// change the UI picture is laid over the 3D picture straight into the window's
// back buffer, which the window then shows without a swap (GlContext::
// showRegions), so it keeps the whole frame for the next one. Where the window
// cannot do that, the frame is put together in a picture of our own and copied
// whole. A turntable and a pulsing button cost their own rectangles, not the
// screen.
//
// While the camera moves, the 3D view is drawn whole, and the UI is kept as a
// picture while it stands still: a UI that did not change for two frames and
// draws more than a screenful (a menu's panels) is drawn first into a 1x1 probe,
// whose draw-list fingerprint tells whether it changed, and only then into the
// kept picture (PictureLayer) laid over the 3D view. Laying the picture over
// costs about one screenful of texture reads: worth it only for a UI that draws
// more than that, not for a few buttons over the game. When neither the UI nor
// the 3D view changed, nothing is drawn and the window keeps showing the last
// frame.
//
// While an opaque panel covers the whole window (a full-screen advert), the 3D
// view is not drawn at all and no picture is kept: only the UI is drawn, when it
// changed. The frame after the panel goes draws the 3D view whole again.
//
// Needs a current GL 3.3 core context; the UI renderer may be absent (3D only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/damage.h"
#include "render/picture_layer.h"

namespace sd {

class Engine;
class Renderer;
class UiRenderer;

class UiPictureCache {
 public:
  UiPictureCache();
  // Draws the frame into the window's framebuffer; `overlay` (may be empty) is
  // debug text over everything, which keeps the UI out of the cache. With
  // `mayHold`, returns false without drawing when the window already shows this
  // very frame. `ui` is nullptr when there is no UI.
  // `showRegions`: the window can show parts of its back buffer without a swap
  // (GlContext::canShowRegions); then a frame drawn over a standing view is to be
  // shown with GlContext::showRegions(shownRegions()) instead of a swap.
  bool draw(Engine& engine, Renderer& renderer, UiRenderer* ui, int width, int height, bool mayHold,
            const std::string& overlay, bool showRegions = false);
  // After draw(): true when the frame is shown by copying regions(), not a swap.
  bool showsRegions() const { return regions_; }
  const std::vector<PixelRect>& regions() const { return shown_; }
  void destroy();
  // Frees the pictures (the window's size each) and forgets what they showed,
  // keeping the programs that lay them (a scene's preparation: made again when needed).
  void releasePictures();
  // True while any picture of the window's size is held (the renderer's kept 3D
  // view aside: Renderer::keepsPicture).
  bool holdsPictures() const { return !picture_.empty() || !uiLayer_.empty() || !composite_.empty(); }
  // Makes the programs that lay the pictures, if not made yet: before the
  // renderer's own compiles, so that the shader compiler's built-ins are not
  // loaded again after the renderer let them go.
  void readyPrograms() { probe_.makePrograms(); }
  // Readies the programs that lay the UI's pictures over the window `output`
  // (width x height), and what the UI draws into the window (`window`) and into
  // its pictures (`pictures`), so that neither the first still frame of a menu
  // nor the first frame of a panel compiles anything: at a scene's preparation
  // (after destroy()) for what its first frames draw, and again between frames
  // for the rest (the window's pixels are left as they are). `ui` may be null.
  // `copiesWhole`: the frame is put together offscreen and copied into the
  // window (no GlContext::showRegions); the copy is readied too, which writes a
  // pixel of the window (at the preparation only).
  void warmUp(Engine& engine, UiRenderer* ui, uint32_t output, int width, int height, bool window, bool pictures,
              bool copiesWhole = false);

 private:
  // The frame over a standing view; true when drawn (`held`: nothing changed, and
  // the window already shows it), false when it could not be kept.
  bool drawOverStill(Engine& engine, Renderer& renderer, UiRenderer& ui, int width, int height,
                     bool mayHold, bool showRegions, bool& held);
  // The frame after one whose UI hid the whole window: the UI is built first and,
  // if it still hides everything, drawn alone (the pictures go); else drawn over
  // the 3D view drawn whole. False when nothing was drawn (`mayHold`, unchanged).
  bool drawCovered(Engine& engine, Renderer& renderer, UiRenderer& ui, int width, int height, bool mayHold);

  PictureLayer picture_, probe_;
  // Over a standing view: the UI's own picture (premultiplied, see PictureLayer)
  // and the pieces drawn in it; the frame when the window's back buffer cannot
  // be trusted.
  PictureLayer uiLayer_, composite_;
  std::vector<DrawnPiece> pieces_, uiLayerPieces_, shownPieces_;
  std::vector<Cover> covers_;     // this frame's nearly opaque panels
  std::vector<PixelRect> hidden_;  // their rectangles
  // Frames between drawings of the 3D view under a nearly opaque panel, and of
  // the widgets behind a layer at least `kDimmed` opaque.
  static constexpr unsigned kHiddenViewEvery = 16, kDimmedEvery = 8;
  static constexpr float kDimmed = 0.5f;
  unsigned hiddenTick_ = 0;                     // frames drawn over a standing view
  bool uiLayerShows_ = false, windowShows_ = false, compositeShows_ = false;
  int shownW_ = 0, shownH_ = 0;
  bool firstFrame_ = true;  // nothing drawn since destroy(): a menu's first frame starts its kept view
  bool covered_ = false;       // the last UI built hid the whole window
  bool coveredShown_ = false;  // the window shows a frame drawn covered, `lastPrint_` its UI
  int keptFrames_ = 0, retryKeptIn_ = 0;  // frames drawn over a standing view; frames before trying again
  int framesMoving_ = 0;                  // frames drawn since the last one over a standing view
  static constexpr int kReleaseAfter = 120;
  double lastViewArea_ = 0;               // pixels of the 3D view the last such frame redrew
  bool regions_ = false;  // the last frame drawn is shown by copying `shown_`
  std::vector<PixelRect> shown_;
  uint64_t lastPrint_ = 0, pictured_ = 0;  // the last frame's UI, the kept picture's
  int still_ = 0;                          // frames the UI did not change
  double area_ = 0;                        // pixels the last UI drew (overlaps counted)
};

}  // namespace sd
