/*
 * Carries out the shared menu actions on top of scene objects, the store and the live
 * MainMenuHandler. Clicks, notices and label updates go through that handler and become no-ops
 * when there is none. Both shops buy through Carousel::buy, which passes its item's ownership key
 * to buyWithCoins and reports a success to analytics.
 */
#include "game/frontend/menu_helpers.h"

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/ui/graphics.h"
#include "game/frontend/main_menu_handler.h"
#include "game/progress/progress.h"
#include "platform/analytics/analytics.h"
#include "platform/uianim/ui_animation.h"

namespace sd::menu {

void setLabel(GameObject* o, const std::string& text) {
  if (!o) return;
  if (auto* label = o->getComponentInChildren<Text>(true)) label->setText(text);
}

void setText(const Ref<Text>& label, const std::string& text) {
  if (label) label->setText(text);
}

void setAnimationEnabled(GameObject* o, bool on) {
  if (!o) return;
  if (auto* anim = o->getComponent<UiAnimation>()) anim->setEnabled(on);
}

void setHighlighted(GameObject* button, bool on) {
  if (!button) return;
  setActive(button->child(0), on);
  setAnimationEnabled(button, on);
}
void setHighlighted(const Ref<GameObject>& button, bool on) {
  setHighlighted(button.get(), on);
}

void playIn(GameObject* o) {
  if (!o) return;
  if (auto* anim = o->getComponent<UiAnimation>()) anim->playIn();
}

void playInAll(GameObject* root) {
  std::vector<UiAnimation*> anims;
  collect(root, anims);
  // Plays only after the whole tree has been collected, so starting an animation cannot disturb
  // the walk.
  for (auto* a : anims) a->playIn();
}

namespace {
MainMenuHandler* menuHandler() {
  return MainMenuHandler::instance.get();
}
void play(const Ref<AudioSource>& s) {
  if (s) s->Play();
}
}  // namespace

void forwardClick() {
  if (auto* m = menuHandler()) play(m->forwardClick);
}
void backClick() {
  if (auto* m = menuHandler()) play(m->backClick);
}
void showInsufficientCoins() {
  if (auto* m = menuHandler()) show(m->insufficientCoins);
}
void showPurchasedSuccessfully() {
  if (auto* m = menuHandler()) show(m->purchasedSuccessfully);
}
void updateCash() {
  if (auto* m = menuHandler()) m->UpdateCash();
}

bool buyWithCoins(const std::string& ownershipKey, int price, const std::string& coinsKey,
                  const std::function<void()>& refresh) {
  // Any result other than Bought counts as a refusal and shows the shortage notice.
  bool bought = progress::buy(store(), ownershipKey, price, coinsKey) == progress::BuyResult::Bought;
  if (!bought) {
    showInsufficientCoins();
  } else {
    // Runs after the purchase is stored, so the caller's refresh already sees the item as owned.
    // An empty function is allowed.
    if (refresh) refresh();
    showPurchasedSuccessfully();
    updateCash();
  }
  forwardClick();
  return bought;
}

void Carousel::ownFirst() const { store().setInt(ownershipKey(0), 1); }

bool Carousel::showOwnership(int i, const int* price, const Ref<GameObject>& buyButton,
                             const Ref<GameObject>& nextBtn) const {
  // An owned item returns with both buttons untouched; setting them for that case is up to the
  // caller.
  if (progress::isOwned(store(), ownershipKey(i))) return true;
  show(buyButton);
  // With no price listed the buy button still appears, keeping its previous label.
  if (price) setLabel(childOf(buyButton, 0), std::to_string(*price));
  hide(nextBtn);
  return false;
}

void Carousel::buy(int i, const int* price, const std::string& coinsKey,
                   const std::function<void()>& refresh) const {
  if (!price) {
    forwardClick();
    return;
  }
  // Reported only on success, counting from one: item 0 becomes "Unlocked Car 1".
  if (buyWithCoins(ownershipKey(i), *price, coinsKey, refresh))
    Analytics::progression(ProgressionStatus::Start, "Unlocked Car " + std::to_string(i + 1));
}

}  // namespace sd::menu
