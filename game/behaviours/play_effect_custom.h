// PlayEffectCustom: replays a group of interface animations whenever its panel
// is shown or hidden.
//
// At creation it collects every UiAnimation on its object and on the active
// objects below it (depth first, the object's own first). Each time the object
// is enabled, and each time it is disabled, it plays the play-in animation of
// every collected one, in that order (one hidden with the panel is armed and
// runs its play-in from the start when shown again).
#pragma once

#include <vector>

#include "engine/object.h"
#include "engine/ui/pointer.h"

namespace sd {

class UiAnimation;

class PlayEffectCustom : public Component {
 public:
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  // The collected animations (for tests and tools).
  const std::vector<Ref<UiAnimation>>& animations() const { return animator.value; }

 private:
  void playAll();
  Fresh<std::vector<Ref<UiAnimation>>> animator;  // a copy collects its own
};

}  // namespace sd
