// Small helpers shared by the menu components: showing and hiding scene objects,
// the highlight of a choice button, and the menu's shared clicks and notices
// (reached through the live MainMenuHandler).
//
// A missing scene reference is a scene mistake, not a reason to crash the menu:
// every helper does nothing for a null reference.
#pragma once

#include <functional>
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

// Entry i of a list the scene gives, or nullptr outside it (lists may be
// shorter than the scene author meant).
template <class T>
const T* at(const std::vector<T>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? &v[i] : nullptr;
}
inline GameObject* objectAt(const std::vector<Ref<GameObject>>& v, int i) {
  const Ref<GameObject>* r = at(v, i);
  return r ? r->get() : nullptr;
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

// The browsing and buying both shops' carousels share (the vehicle and the
// character panels): items 0..count-1, item i owned when ownershipPrefix + i
// reads 1.
struct Carousel {
  int count = 0;
  std::string ownershipPrefix;

  std::string ownershipKey(int i) const { return ownershipPrefix + std::to_string(i); }
  // Where the panel opens: on the last choice, or the first item when the choice
  // is outside the list (as a command line may give).
  int opening(int chosen) const { return chosen >= 0 && chosen < count ? chosen : 0; }
  // One step right or left, wrapping round.
  int next(int i) const { return i + 1 >= count ? 0 : i + 1; }
  int previous(int i) const { return i - 1 < 0 ? count - 1 : i - 1; }
  // The first item is always owned: called as the panel opens.
  void ownFirst() const;
  // The buy button and the continue button for item `i`: owned (true), or the
  // buy button showing `price` with continue hidden (false).
  bool showOwnership(int i, const int* price, const Ref<GameObject>& buyButton,
                     const Ref<GameObject>& nextBtn) const;
  // Buys item `i` for `price` from `coinsKey` (buyWithCoins); null price: the
  // click only. A purchase is reported to analytics as "Unlocked Car <i+1>",
  // for a car and a character alike.
  void buy(int i, const int* price, const std::string& coinsKey, const std::function<void()>& refresh) const;
};

}  // namespace menu
}  // namespace sd
