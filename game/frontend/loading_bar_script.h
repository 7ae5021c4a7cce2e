// LoadingBarScript: the loading screen every scene change goes through.
//
// A caller sets `LoadingSceneName` (when it differs from the scene's setting)
// and activates the screen's object; enabling alone starts the load. The screen
// shows the bar and "Loading...", then, from the first frame of the load, the
// progress as a whole percentage: the engine reports 0 to 0.9 while loading, so
// the bar runs 0..1 over that range and reads 100 % once only the switch
// remains. The screen never hides itself: the new scene replaces it.
//
// An unknown scene (or one that fails to build) leaves the screen as it was,
// on "Loading..." or the last percentage; nothing is retried.
#pragma once

#include <memory>
#include <string>

#include "engine/object.h"

namespace sd {

class Slider;
class Text;

class LoadingBarScript : public Component {
 public:
  std::string LoadingSceneName;
  Ref<Text> loadingText;
  Ref<Slider> sliderBar;  // range 0..1

  void onEnable() override;

  // The bar's value for a load progress (0..0.9 -> 0..1, clamped).
  static float barValue(float progress);
  // The label for a load progress: the whole percentage of barValue, then "%".
  static std::string percentText(float progress);

 private:
  Routine LoadNewScene(std::string sceneName);
};

}  // namespace sd
