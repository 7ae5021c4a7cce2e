/*
 * Polls one named key each frame and runs the bound calls when the press and both conditions allow
 * it.
 */
#include "game/behaviours/key_shortcut.h"

#include "engine/engine.h"

namespace sd {

void KeyShortcut::onFrame() {
  Key k = keyFromName(key);
  if (k == Key::None || !input().getKeyDown(k)) return;
  if (onlyWhenActive && !onlyWhenActive->activeInHierarchy()) return;
  if (onlyWhenInactive && onlyWhenInactive->activeInHierarchy()) return;
  // The used press is recorded only after the conditions pass, so a shortcut that is refused
  // leaves it for another one.
  const uint64_t frame = engine().clock().frameCount();
  if (usedFrame_ == frame && usedKey_ == k) return;  // this press already acted
  usedFrame_ = frame;
  usedKey_ = k;
  for (const Callback& c : calls) c.call();
}

SD_COMPONENT(KeyShortcut) {
  t.field("key", &KeyShortcut::key);
  t.field("calls", &KeyShortcut::calls);
  t.field("onlyWhenActive", &KeyShortcut::onlyWhenActive);
  t.field("onlyWhenInactive", &KeyShortcut::onlyWhenInactive);
}

}  // namespace sd
