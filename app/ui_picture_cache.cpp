#include "app/ui_picture_cache.h"

#include "engine/engine.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/ui/ui_renderer.h"
#include "render/ui_frame.h"

namespace sd {

void UiPictureCache::destroy() {
  picture_.destroy();
  probe_.destroy();
  lastPrint_ = pictured_ = 0;
  still_ = 0;
}

bool UiPictureCache::draw(Engine& engine, Renderer& renderer, UiRenderer* ui, int w, int h, bool mayHold,
                          const std::string& overlay) {
  if (!ui) {
    renderer.render(engine, w, h);
    return true;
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
  return drawn;
}

}  // namespace sd
