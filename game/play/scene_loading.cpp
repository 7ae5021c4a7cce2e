/*
 * Passes a scene name to the loading screen and switches it on, logging an error when the object
 * or its component is missing.
 */
#include "game/play/scene_loading.h"

#include "engine/engine.h"
#include "game/frontend/loading_bar_script.h"

namespace sd {

void showLoadingScreen(GameObject* loading, const std::string& sceneName) {
  if (!loading) {
    logError("loading screen missing: cannot load " + sceneName);
    return;
  }
  if (auto* screen = loading->getComponent<LoadingBarScript>())
    screen->LoadingSceneName = sceneName;
  else
    logError("'" + loading->path() + "' has no LoadingBarScript: cannot load " + sceneName);
  // Comes last, as the name must be in place by now.
  loading->setActive(true);
}

}  // namespace sd
