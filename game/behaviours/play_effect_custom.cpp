#include "game/behaviours/play_effect_custom.h"

#include "engine/registry.h"
#include "platform/uianim/ui_animation.h"

namespace sd {

namespace {
void collect(GameObject& o, std::vector<Ref<UiAnimation>>& out) {
  for (auto* a : o.getComponents<UiAnimation>()) out.emplace_back(a);
  // activeSelf, not activeInHierarchy: while an object is being switched on,
  // its children are not yet marked active when its own components start.
  for (auto* c : o.children())
    if (c->activeSelf()) collect(*c, out);
}
}  // namespace

void PlayEffectCustom::onCreate() {
  animator.value.clear();
  collect(gameObject(), animator.value);
}

void PlayEffectCustom::onEnable() { playAll(); }
void PlayEffectCustom::onDisable() { playAll(); }

void PlayEffectCustom::playAll() {
  for (auto& r : animator.value)
    if (UiAnimation* a = r.get()) a->playIn();
}

SD_COMPONENT(PlayEffectCustom) {}

}  // namespace sd
