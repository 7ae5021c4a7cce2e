#include "game/services/screen_adaptation.h"

#include <sstream>

#include "engine/engine.h"
#include "engine/gfx/material.h"
#include "engine/registry.h"
#include "engine/ui/ui_system.h"

namespace sd {

std::optional<float> ScreenResolutionHandler::matchFor(float aspect, float reference) {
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

void GUIManager::onLateFrame() {
  for (const auto& o : hiddenWhile)
    if (o && o->activeInHierarchy()) return;
  const glm::vec4 tint = MiniMapMaterial ? MiniMapMaterial->color : glm::vec4(1.0f);
  // Render textures are stored bottom row first.
  engine().service<UiSystem>().drawTexture(
      minimapRect(static_cast<float>(engine().screenWidth()), static_cast<float>(engine().screenHeight())),
      MiniMapTexture, tint, false);
}

void CursorLockHide::onStart() { input().setCursorVisible(false); }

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
