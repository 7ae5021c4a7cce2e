/*
 * Lets the player move a driving action to another key, and lets the keyboard or a gamepad move
 * through a panel's buttons. Rebind starts waiting for an action, onFrame takes the next suitable
 * key and hands it to the settings service, and Refresh rewrites the labels. The two components
 * share the KeyCaptureState service: while its flag is set the navigator ignores input, so the key
 * being chosen does not also move the focus.
 */
#include "game/services/key_rebind_panel.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/services/key_bindings.h"
#include "game/services/settings_file.h"

namespace sd {

namespace {
const char* kHint = "Click an action, then press its new key.";
}

void KeyRebindPanel::onEnable() {
  setWaiting(-1);
  Refresh();
}

// The flag lives in an engine service and outlasts the panel, so closing while waiting would
// otherwise leave every navigator frozen.
void KeyRebindPanel::onDisable() { setWaiting(-1); }

// Each change of waiting_ goes through here to keep the shared flag in step. The frame is stamped
// when waiting ends too, so an Escape pressed in the frame the panel opens does not close it at
// once.
void KeyRebindPanel::setWaiting(int action) {
  waiting_ = action;
  startedFrame_ = engine().clock().frameCount();
  engine().service<KeyCaptureState>().waiting = action >= 0;
}

void KeyRebindPanel::Refresh() {
  const KeyBindings& keys = engine().service<SettingsFile>().keys();
  for (size_t i = 0; i < keyLabels.size() && i < kDrivingActions.size(); ++i)
    if (keyLabels[i])
      keyLabels[i]->text = static_cast<int>(i) == waiting_ ? std::string("PRESS A KEY") : keyName(keys.key(i));
  if (hint)
    hint->text = waiting_ >= 0 ? std::string("Press the new key for ") + kDrivingActions[waiting_].label +
                                     " (Esc keeps the old one)."
                               : kHint;
}

void KeyRebindPanel::Rebind(int action) {
  // Later code indexes kDrivingActions with waiting_ unchecked, so a bad index must stop here.
  if (action < 0 || action >= static_cast<int>(kDrivingActions.size())) return;
  setWaiting(action);
  Refresh();
}

void KeyRebindPanel::ResetKeys() {
  engine().service<SettingsFile>().resetKeys();
  setWaiting(-1);
  Refresh();
}

void KeyRebindPanel::onFrame() {
  // The press that chose the row (Return, a click) is not the new key.
  // Escape from the keyboard or a gamepad's Start (which presses it too).
  const bool escape = input().getKeyDown(Key::Escape);
  if (waiting_ < 0) {
    if (escape && engine().clock().frameCount() != startedFrame_) invokeCallbacks(onEscape);
    return;
  }
  if (engine().clock().frameCount() == startedFrame_) return;
  // Reads the physical key because the game key is already mapped: with nitro on N, pressing N
  // would read as Left Shift.
  const Key k = input().physicalKeyDown();
  if (escape) {
    setWaiting(-1);
  } else if (k == Key::None) {
    return;
  } else if (KeyBindings::bindable(k)) {
    // Waiting ends last, since the binding and the event both still need waiting_ as the action's
    // index.
    engine().service<SettingsFile>().bindKey(static_cast<size_t>(waiting_), k);
    emitEvent("keybinding", {{"action", kDrivingActions[waiting_].id}, {"key", keyName(k)}});
    setWaiting(-1);
  }
  // A key that cannot be bound, such as Tab, changes nothing and the wait goes on.
  Refresh();
}

void PanelNavigator::onEnable() {
  focus_ = 0;
  show(focus_);
}

// No button has index -1, so all return to normal size.
void PanelNavigator::onDisable() { show(-1); }

void PanelNavigator::show(int i) {
  for (size_t j = 0; j < buttons.size(); ++j)
    if (buttons[j]) {
      const float s = static_cast<int>(j) == i ? focusScale : 1.0f;
      buttons[j]->transform().setLocalScale({s, s, 1.0f});
    }
}

void PanelNavigator::onFrame() {
  // The empty check also keeps n from being 0 in the remainder below.
  if (buttons.empty() || engine().service<KeyCaptureState>().waiting) return;
  const Input& in = input();
  const int n = static_cast<int>(buttons.size());
  int step = 0;
  if (in.getKeyDown(Key::Down) || in.getKeyDown(Key::Tab)) step = 1;
  if (in.getKeyDown(Key::Up)) step = -1;
  if (step != 0) {
    // Skip buttons that are hidden or greyed out.
    for (int tries = 0; tries < n; ++tries) {
      // Adding n keeps the index from going negative: with 4 buttons, Up from 0 gives (0 - 1 + 4)
      // % 4 = 3. If no button accepts, n steps lead back to the start.
      focus_ = (focus_ + step + n) % n;
      if (buttons[focus_] && buttons[focus_]->acceptsPointer()) break;
    }
    show(focus_);
  }
  if ((in.getKeyDown(Key::Return) || in.getKeyDown(Key::F)) && focus_ < n && buttons[focus_])
    buttons[focus_]->performClick();
}

SD_COMPONENT(KeyRebindPanel) {
  t.field("keyLabels", &KeyRebindPanel::keyLabels);
  t.field("hint", &KeyRebindPanel::hint);
  t.field("onEscape", &KeyRebindPanel::onEscape);
  t.method("Open", &KeyRebindPanel::Open);
  t.method("Close", &KeyRebindPanel::Close);
  t.method("Rebind", &KeyRebindPanel::Rebind);
  t.method("ResetKeys", &KeyRebindPanel::ResetKeys);
  t.method("Refresh", &KeyRebindPanel::Refresh);
}

SD_COMPONENT(PanelSwitch) {
  t.method("Show", &PanelSwitch::Show);
  t.method("Hide", &PanelSwitch::Hide);
}

SD_COMPONENT(PanelNavigator) {
  t.field("buttons", &PanelNavigator::buttons);
  t.field("focusScale", &PanelNavigator::focusScale);
}

}  // namespace sd
