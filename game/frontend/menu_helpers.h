// Small helpers shared by the menu components: showing and hiding scene objects,
// the highlight of a choice button, and the menu's shared clicks and notices
// (reached through the live MainMenuHandler).
//
// A missing scene reference is a scene mistake, not a reason to crash the menu:
// every helper does nothing for a null reference.
#pragma once

#include <functional>
#include <string>

#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class Text;

namespace menu {

inline void setActive(GameObject* o, bool on) {
  if (o) o->setActive(on);
}
inline void setActive(const Ref<GameObject>& o, bool on) {
  setActive(o.get(), on);
}
inline void show(const Ref<GameObject>& o) {
  setActive(o, true);
}
inline void hide(const Ref<GameObject>& o) {
  setActive(o, false);
}

inline GameObject* childOf(GameObject* o, int i) {
  return o ? o->child(i) : nullptr;
}
inline GameObject* childOf(const Ref<GameObject>& o, int i) {
  return childOf(o.get(), i);
}

// Sets the first Text on `o` or below it (inactive ones included).
void setLabel(GameObject* o, const std::string& text);
void setText(const Ref<Text>& label, const std::string& text);

// Every T on `root` and below it, inactive ones included, depth first.
template <class T>
void collect(GameObject* root, std::vector<T*>& out) {
  if (!root) return;
  for (T* c : root->getComponents<T>()) out.push_back(c);
  for (GameObject* ch : root->children()) collect(ch, out);
}

// A choice button is highlighted by showing its first child and enabling its UI
// animation (the pulse); cleared by hiding the child and disabling it.
void setHighlighted(GameObject* button, bool on);
void setHighlighted(const Ref<GameObject>& button, bool on);
// Enables or disables the UI animation on `o`, if it has one.
void setAnimationEnabled(GameObject* o, bool on);
// Plays the in-animation of the UI animation on `o`, if it has one.
void playIn(GameObject* o);
// Plays the in-animation of every UI-animated element on `root` and below it.
void playInAll(GameObject* root);

// The live menu's shared clicks, notices and coin labels; nothing without one.
void forwardClick();
void backClick();
void showInsufficientCoins();
void showPurchasedSuccessfully();
void updateCash();

// The shops' one buying flow: pays `price` from `coinsKey` for `ownershipKey`;
// short of coins shows the shortage notice and changes nothing; bought, runs
// `refresh`, shows the success notice and updates the coin labels. Either way
// the forward click sounds. True when bought.
bool buyWithCoins(const std::string& ownershipKey, int price, const std::string& coinsKey,
                  const std::function<void()>& refresh);

}  // namespace menu
}  // namespace sd
