// Leaving a gameplay scene through the loading screen: set the loading screen's
// LoadingSceneName, then activate its object, which starts the load.
#pragma once

#include <string>

namespace sd {

class GameObject;

// Sets LoadingSceneName on the loading screen component of `loading` and
// activates `loading`. Without a loading screen component on it the error is
// logged and the object is still activated (nothing then loads).
void showLoadingScreen(GameObject* loading, const std::string& sceneName);

}  // namespace sd
