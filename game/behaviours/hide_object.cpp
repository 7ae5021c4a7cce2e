#include "game/behaviours/hide_object.h"

#include "engine/registry.h"
#include "platform/uianim/ui_animation.h"

namespace sd {

void hideObject::onEnable() { pending_.value = startRoutine(hideLater()); }

void hideObject::onDisable() {
  // Deactivating the object ends the wait anyway; disabling only this
  // component must drop it too.
  stopRoutine(pending_.value);
  pending_.value = {};
}

Routine hideObject::hideLater() {
  co_await realSeconds(time);
  pending_.value = {};
  if (isAnim) {
    if (auto* anim = getComponent<UiAnimation>()) {
      anim->playOut();
      co_return;
    }
  }
  gameObject().setActive(false);
}

SD_COMPONENT(hideObject) {
  t.field("time", &hideObject::time);
  t.field("isAnim", &hideObject::isAnim);
}

}  // namespace sd
