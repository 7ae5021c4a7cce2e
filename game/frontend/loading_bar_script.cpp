/*
 * Starts loading a scene in the background when enabled, then shows the progress on a slider and
 * as a percentage once a frame until the load ends.
 */
#include "game/frontend/loading_bar_script.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"

namespace sd {

// Progress of 0.9 counts as full: 0.45 gives 0.5, and anything above 0.9 stays at 1.
float LoadingBarScript::barValue(float progress) {
  return std::clamp(progress / 0.9f, 0.0f, 1.0f);
}

std::string LoadingBarScript::percentText(float progress) {
  // Computed in double with a little slack: 0.45 / 0.9 must read 50, not the
  // 49.99... that float division gives.
  double p = std::clamp(static_cast<double>(progress) / 0.9, 0.0, 1.0);
  // The float nearest 0.45 is slightly low and gives about 49.9999987; the added 0.00001 lifts it
  // past 50 before rounding down.
  return std::to_string(static_cast<int>(std::floor(p * 100.0 + 1e-5))) + "%";
}

void LoadingBarScript::onEnable() {
  if (Slider* s = sliderBar.get()) s->gameObject().setActive(true);
  if (Text* t = loadingText.get()) t->setText("Loading...");
  startRoutine(LoadNewScene(LoadingSceneName));
}

// The name is taken by value so the coroutine keeps its own copy across frames.
Routine LoadingBarScript::LoadNewScene(std::string sceneName) {
  std::shared_ptr<LoadOperation> op = engine().scenes().loadAsync(sceneName);
  if (!op) co_return;  // refused (the engine logged why)
  while (!op->done && !op->failed) {
    if (Slider* s = sliderBar.get()) s->setValue(barValue(op->progress));
    if (Text* t = loadingText.get()) t->setText(percentText(op->progress));
    co_await nextFrame();
  }
}

SD_COMPONENT(LoadingBarScript) {
  t.field("LoadingSceneName", &LoadingBarScript::LoadingSceneName);
  t.field("loadingText", &LoadingBarScript::loadingText);
  t.field("sliderBar", &LoadingBarScript::sliderBar);
}

}  // namespace sd
