#include "app/ui_picture_cache.h"

#include "engine/engine.h"
#include "render/damage.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/ui/ui_renderer.h"
#include "render/ui_frame.h"

namespace sd {

UiPictureCache::UiPictureCache() {
  // One pair of programs for every picture: the driver holds most of a megabyte for each.
  probe_.shareProgramsWith(picture_);
  uiLayer_.shareProgramsWith(picture_);
  composite_.shareProgramsWith(picture_);
}

void UiPictureCache::destroy() {
  picture_.destroy();
  probe_.destroy();
  composite_.destroy();
  uiLayer_.destroy();
  releasePictures();
}

void UiPictureCache::releasePictures() {
  picture_.release();
  probe_.release();
  composite_.release();
  uiLayer_.release();
  lastPrint_ = pictured_ = 0;
  still_ = 0;
  windowShows_ = compositeShows_ = uiLayerShows_ = false;
  firstFrame_ = true;
  coveredShown_ = false;
}

bool UiPictureCache::drawCovered(Engine& engine, Renderer& renderer, UiRenderer& ui, int w, int h,
                                 bool mayHold) {
  ui.newFrame(engine);
  const bool built = ui.build(engine);
  const uint64_t print = built ? uiDrawFingerprint() : 0;
  covered_ = built && uiHidesWindow(ui.spans());
  still_ = 0;
  area_ = uiDrawArea();
  pictured_ = 0;
  keptFrames_ = 0;
  windowShows_ = compositeShows_ = uiLayerShows_ = false;
  if (covered_) {
    // Nothing of the 3D view shows: its kept picture and the UI's buy nothing now.
    renderer.dropKeptPicture();
    picture_.release();
    uiLayer_.release();
    composite_.release();
    const bool same = mayHold && coveredShown_ && print != 0 && print == lastPrint_;
    lastPrint_ = print;
    if (same) return false;  // the window already shows this frame
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    redrawUi();
    coveredShown_ = true;
    return true;
  }
  // The panel went: the whole view again, under the UI built above (if any).
  coveredShown_ = false;
  lastPrint_ = print;
  renderer.render(engine, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (built) redrawUi();
  return true;
}

void UiPictureCache::warmUp(Engine& engine, UiRenderer* ui, uint32_t output, int width, int height, bool window,
                            bool pictures, bool copiesWhole) {
  // Every picture's programs (they share them) and format, through the probe (the
  // one picture that is made again for each use, not a kept one); the UI into a
  // picture of that format and into the window.
  probe_.warmUp(
      output, width, height,
      [&](uint32_t picture) {
        if (ui && (window || pictures))
          ui->warmUp(engine, window ? std::vector<uint32_t>{output} : std::vector<uint32_t>{},
                     pictures ? std::vector<uint32_t>{picture} : std::vector<uint32_t>{});
      },
      copiesWhole);
}

bool UiPictureCache::drawOverStill(Engine& engine, Renderer& renderer, UiRenderer& ui, int w, int h,
                                   bool mayHold, bool showRegions, bool& held) {
  held = false;
  regions_ = false;
  // The UI first, laid out but not drawn: its pieces tell what changed.
  ui.newFrame(engine);
  const bool piecesKnown = ui.build(engine) && uiPieces(ui.spans(), pieces_);
  const PixelRect all{0, 0, w, h};
  // What changes in the 3D view under a nearly opaque panel shows only faintly:
  // it is drawn with every sixteenth frame. Under the daily calendar (92 %
  // opaque) the turntable behind it turns on by 1.6 degrees each time, which
  // shows as a few levels of 255 there. The widgets behind a pop-up's dark layer
  // (below) are drawn with every eighth frame, half-way between those.
  ++hiddenTick_;
  const bool hiddenDue = hiddenTick_ % kHiddenViewEvery == 0;
  const bool dimmedDue = hiddenTick_ % kDimmedEvery == kDimmedEvery / 2;
  covers_ = piecesKnown && !hiddenDue ? uiCover(ui.spans()) : std::vector<Cover>{};
  hidden_.clear();
  for (const Cover& c : covers_) hidden_.push_back(c.rect);
  const Damage view = renderer.renderKept(engine, w, h, hiddenDue ? nullptr : &hidden_);
  lastViewArea_ = view.area();
  const uint32_t kept = renderer.keptFramebuffer();
  bool freshUi = false;
  if (!kept || !uiLayer_.bindKept(w, h, freshUi)) {
    windowShows_ = compositeShows_ = uiLayerShows_ = false;
    return false;
  }
  // Bring the UI's picture up to date where it changed.
  const bool uiWhole = freshUi || !uiLayerShows_ || !piecesKnown;
  // The pieces the UI picture will show: a widget that changes behind a panel
  // or the dark layer of a pop-up (the menu's pulsing buttons behind the daily
  // calendar) keeps its old entry, so that it is drawn with every eighth frame
  // only, and the next frame finds its change again.
  shownPieces_ = pieces_;
  if (!uiWhole && piecesKnown && !dimmedDue)
    holdUnderCovers(uiLayerPieces_, shownPieces_, uiCover(ui.spans(), kDimmed));
  const Damage uiChanged = uiWhole ? Damage(all) : changedArea(uiLayerPieces_, shownPieces_, all);
  glClearColor(0, 0, 0, 0);
  if (uiWhole) {
    glClear(GL_COLOR_BUFFER_BIT);
    redrawUi();
  } else {
    for (const PixelRect& r : uiChanged.rects()) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(r.x0, r.y0, r.width(), r.height());
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
      redrawUiParts(r, ui.spans(), pieces_);
    }
  }
  std::swap(uiLayerPieces_, shownPieces_);
  uiLayerShows_ = piecesKnown;
  // The rectangles to lay again: the UI's and the view's as they come, not
  // merged into fewer (past Damage's limit that would lay pixels that did not
  // change; laying a pixel twice shows the same).
  std::vector<PixelRect> changed = uiChanged.rects();
  changed.insert(changed.end(), view.rects().begin(), view.rects().end());

  // Where the frame goes: straight into the window's back buffer when the window
  // shows parts of it without swapping (it still holds the frame shown now: only
  // the changes are drawn over it), else into a picture of our own, copied whole.
  const bool sameSize = shownW_ == w && shownH_ == h;
  uint32_t target = 0;
  // Each pixel laid once: the UI's rectangles and the view's overlap (a button
  // over the turntable).
  std::vector<PixelRect> draw = disjoint(changed);
  if (showRegions) {
    if (!windowShows_ || !sameSize) draw.assign(1, all);
  } else {
    bool freshComposite = false;
    if (!composite_.bindKept(w, h, freshComposite)) {
      windowShows_ = compositeShows_ = false;
      return false;
    }
    if (freshComposite || !compositeShows_ || !sameSize) draw.assign(1, all);
    target = composite_.framebuffer();
  }
  if (changed.empty() && mayHold && draw.empty()) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    held = true;  // the window already shows this frame
    return true;
  }
  const uint32_t keptColour = renderer.keptTexture();
  for (const PixelRect& r : draw) uiLayer_.composeOver(target, keptColour, r);
  if (target != 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    compositeShows_ = true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  windowShows_ = showRegions;
  // A frame the window asked for (exposed, a screenshot) is shown whole.
  // Shown in few rectangles (each copy is a round trip to the display): those
  // around what was laid, which elsewhere hold what the window shows already.
  if (target == 0 && mayHold) {
    Damage shown;
    for (const PixelRect& r : draw) shown.add(r);
    shown_ = shown.rects();
  } else {
    shown_.assign(1, all);
  }
  regions_ = showRegions;
  shownW_ = w;
  shownH_ = h;
  return true;
}

bool UiPictureCache::draw(Engine& engine, Renderer& renderer, UiRenderer* ui, int w, int h, bool mayHold,
                          const std::string& overlay, bool showRegions) {
  regions_ = false;
  if (!ui) {
    renderer.render(engine, w, h);
    return true;
  }
  // A scene's first frame is drawn as a kept view straight away when it can be:
  // the second one, on a menu whose camera stands, then draws only what moved
  // instead of the whole view again.
  if (covered_ && overlay.empty()) {
    firstFrame_ = false;
    return drawCovered(engine, renderer, *ui, w, h, mayHold);
  }
  coveredShown_ = false;
  const bool first = firstFrame_;
  firstFrame_ = false;
  if (overlay.empty() && retryKeptIn_ <= 0 &&
      (first ? renderer.viewKeepable(engine, w, h) : renderer.viewStands(engine, w, h))) {
    bool held = false;
    framesMoving_ = 0;
    if (drawOverStill(engine, renderer, *ui, w, h, mayHold, showRegions, held)) {
      covered_ = uiHidesWindow(ui->spans());
      pictured_ = 0;
      still_ = 0;
      // Most of the view changed again (a still camera on a busy scene): drawing
      // it straight costs less than keeping it, for a while.
      if (++keptFrames_ > 2 && lastViewArea_ >= 0.7 * w * h) {
        retryKeptIn_ = 60;
        keptFrames_ = 0;
      }
      return !held;
    }
  }
  if (retryKeptIn_ > 0) --retryKeptIn_;
  keptFrames_ = 0;
  windowShows_ = compositeShows_ = false;
  // After a couple of seconds of a moving view the pictures kept for a standing
  // one go (the window's size each); a view that stands again makes them anew.
  if (++framesMoving_ == kReleaseAfter) {
    uiLayer_.release();
    composite_.release();
  }
  bool drawn = true;
  uint64_t print = 0;
  const bool layered = still_ >= 2 && overlay.empty() && area_ >= static_cast<double>(w) * h;
  if (layered) {
    ui->newFrame(engine);
    if (probe_.begin(1, 1)) {
      ui->draw(engine);
      print = uiDrawFingerprint();
    } else {
      ui->draw(engine);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (mayHold && print != 0 && print == pictured_ && renderer.showsSame(engine, w, h)) {
      drawn = false;  // the window already shows this frame
    } else {
      renderer.render(engine, w, h);
      glFlush();  // the rasteriser starts on the 3D view meanwhile
      if (print == 0 || print != pictured_ || renderer.stats().targetViews > 0) {
        // Changed (or shows a render target that was just redrawn): redraw the picture.
        pictured_ = 0;
        if (print != 0 && picture_.begin(w, h)) {
          redrawUi();
          pictured_ = print;
        }
      }
      if (pictured_ != 0) {
        picture_.compose(0);
      } else {
        // No picture could be made: draw the UI straight onto the frame.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        redrawUi();
      }
    }
  } else {
    renderer.render(engine, w, h);
    glFlush();
    ui->newFrame(engine);
    if (!overlay.empty()) ui->drawOverlayText(overlay);
    ui->draw(engine);
    print = uiDrawFingerprint();
    pictured_ = 0;
  }
  still_ = print != 0 && print == lastPrint_ ? still_ + 1 : 0;
  lastPrint_ = print;
  area_ = uiDrawArea();
  covered_ = overlay.empty() && uiHidesWindow(ui->spans());
  return drawn;
}

}  // namespace sd
