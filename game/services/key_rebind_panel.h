// KeyRebindPanel: the screen where the player moves the driving actions to
// other keys. Each action's row shows its key; pressing a row's button
// (Rebind with the action's index) waits for the next key on the keyboard and
// binds it (Escape keeps the old key). The bindings are saved in the settings
// file and apply at once.
//
// PanelSwitch: Show / Hide for its own object, so buttons can swap panels.
//
// PanelNavigator: moves between a panel's buttons with the keyboard or a
// gamepad (Up / Down or the D-pad; Return, or the gamepad's A, presses the one
// shown larger). Mouse and touch work on the buttons as always.
#pragma once

#include <vector>

#include "engine/object.h"
#include "engine/registry.h"

namespace sd {

class Button;
class Engine;
class Text;

// Whether a rebinding screen is waiting for a key (the navigator then keeps still).
struct KeyCaptureState {
  explicit KeyCaptureState(Engine&) {}
  bool waiting = false;
};

class KeyRebindPanel : public Component {
 public:
  // One label per driving action (key_bindings.h order): the key it is on.
  std::vector<Ref<Text>> keyLabels;
  Ref<Text> hint;
  // Called when Escape is pressed while no key is awaited (back to the settings).
  Callbacks onEscape;

  // Shows / hides the panel (its own object).
  void Open() { gameObject().setActive(true); }
  void Close() { gameObject().setActive(false); }
  void Rebind(int action);
  void ResetKeys();
  // Rewrites every label.
  void Refresh();
  int waitingFor() const { return waiting_; }

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  void setWaiting(int action);
  int waiting_ = -1;
  uint64_t startedFrame_ = 0;
};

class PanelSwitch : public Component {
 public:
  void Show() { gameObject().setActive(true); }
  void Hide() { gameObject().setActive(false); }
};

class PanelNavigator : public Component {
 public:
  std::vector<Ref<Button>> buttons;
  float focusScale = 1.08f;

  int focused() const { return focus_; }

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  void show(int i);
  int focus_ = 0;
};

}  // namespace sd
