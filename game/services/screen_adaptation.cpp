/*
 * Fits canvases and the minimap to the screen and controls the pointer, through three components
 * that do not call each other. Canvas scalers are set at creation and whenever setCanvasScalers is
 * called, while the minimap is measured again on each late frame. minimapRect supplies both the
 * place where the map is drawn and the size its camera renders at, so the two follow the same
 * screen size.
 */
#include "game/services/screen_adaptation.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/engine.h"
#include "engine/gfx/material.h"
#include "engine/registry.h"
#include "engine/ui/ui_system.h"

namespace sd {

std::optional<float> ScreenResolutionHandler::matchFor(float aspect, float reference) {
  // An aspect equal to the reference also leaves the scalers alone, as does NaN, which the negated
  // comparison catches. With the reference at 1.5, a 16:10 screen gets 0, 16:9 (1.78) gets 0.8 and
  // 18:9 gets 1.
  if (!(aspect > reference)) return std::nullopt;
  if (aspect >= 2.0f) return 1.0f;
  if (aspect > 1.7f) return 0.8f;
  return 0.0f;
}

void ScreenResolutionHandler::onCreate() {
  Instance.claim(this);
  setCanvasScalers();
}

void ScreenResolutionHandler::setCanvasScalers() {
  const int width = engine().screenWidth(), height = engine().screenHeight();
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  if (std::optional<float> m = matchFor(aspect, referenceAspectRatio))
    for (CanvasScaler* s : world().findAll<CanvasScaler>(true)) s->setMatchWidthOrHeight(*m);
  std::ostringstream line;
  line << "Aspect Ratio : " << aspect << " , width : " << width << " , height : " << height;
  logInfo(line.str());
}

UiRect GUIManager::minimapRect(float w, float h) {
  return UiRect::fromPosSize({w * 0.03f, h * 0.05f}, {w * 0.18f, h * 0.28f});
}

glm::ivec2 GUIManager::mapPictureSize(glm::ivec2 own, float w, float h) {
  const UiRect r = minimapRect(w, h);
  // Returning early keeps own.x from being a zero divisor below; the negated comparisons also
  // catch NaN.
  if (own.x <= 0 || own.y <= 0 || !(r.width() > 0) || !(r.height() > 0)) return own;
  // The cap comes after the floor of 16, so a camera narrower than 16 keeps its own width. On a
  // 1920x1080 screen the map is 345.6 wide, so a 512x256 camera gets 346x173: the height follows
  // the camera's shape, not the rectangle's.
  const int width = std::min(std::max(static_cast<int>(std::lround(r.width())), 16), own.x);
  const int height = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * static_cast<float>(own.y) /
                                                               static_cast<float>(own.x))));
  return {width, height};
}

void GUIManager::fitCamera() {
  // The search repeats on later frames until a camera with this texture turns up. Its size has to
  // be noted before the first change below, or a map shrunk for a small screen could not grow
  // back.
  if (!camera_) {
    for (Camera* c : Camera::textureCameras())
      if (c->targetTexture == MiniMapTexture) {
        camera_ = c;
        ownSize_ = {c->targetWidth, c->targetHeight};
        break;
      }
    if (!camera_) return;
  }
  const glm::ivec2 size = mapPictureSize(ownSize_, static_cast<float>(engine().screenWidth()),
                                         static_cast<float>(engine().screenHeight()));
  camera_->targetWidth = size.x;
  camera_->targetHeight = size.y;
}

void GUIManager::onStart() { fitCamera(); }

void GUIManager::onLateFrame() {
  // Runs before the hiding test, so the camera's size follows the screen even while the map is not
  // drawn.
  fitCamera();
  for (const auto& o : hiddenWhile)
    if (o && o->activeInHierarchy()) return;
  const glm::vec4 tint = MiniMapMaterial ? MiniMapMaterial->color : glm::vec4(1.0f);
  // Render textures are stored bottom row first.
  engine().service<UiSystem>().drawTexture(
      minimapRect(static_cast<float>(engine().screenWidth()), static_cast<float>(engine().screenHeight())),
      MiniMapTexture, tint, false);
}

void CursorLockHide::onStart() { input().setCursorVisible(false); }

// Repeated each frame, so a lock released elsewhere is taken again.
void CursorLockHide::onFrame() { input().setCursorLocked(true); }

SD_COMPONENT(ScreenResolutionHandler) {
  t.field("referenceAspectRatio", &ScreenResolutionHandler::referenceAspectRatio);
  t.method("setCanvasScalers", &ScreenResolutionHandler::setCanvasScalers);
}

SD_COMPONENT(GUIManager) {
  t.field("MiniMapTexture", &GUIManager::MiniMapTexture);
  t.field("MiniMapMaterial", &GUIManager::MiniMapMaterial);
  t.field("hiddenWhile", &GUIManager::hiddenWhile);
}

SD_COMPONENT(CursorLockHide) {}

}  // namespace sd
