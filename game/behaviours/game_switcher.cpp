#include "game/behaviours/game_switcher.h"

#include "engine/engine.h"
#include "engine/gfx/render_settings.h"
#include "engine/registry.h"

namespace sd {

void GameSwitcher::onCreate() {
  instance.claim(this);
  if (skyboxes.empty()) return;
  int pick = engine().random().range(0, static_cast<int>(skyboxes.size()));
  if (!skyboxes[pick]) return;
  // Found among the scene's objects rather than the live list: at creation the
  // settings object may not be enabled yet.
  std::vector<RenderSettings*> all = world().findAll<RenderSettings>();
  RenderSettings* settings = all.empty() ? &gameObject().addComponent<RenderSettings>() : all.front();
  settings->skybox = skyboxes[pick];
}

SD_COMPONENT(GameSwitcher) { t.field("skyboxes", &GameSwitcher::skyboxes); }

}  // namespace sd
