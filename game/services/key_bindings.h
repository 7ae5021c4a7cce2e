// The driving actions a player may move to other keys, and the keyboard map
// they make.
//
// Each action is the game key the vehicle code reads (the arrows, Space, Left
// Shift, F, K). Binding it to another key makes that key press the action's game
// key; the action's own key then does nothing unless another action is bound to
// it. The letters W, A, S and D keep steering and driving until one of them is
// bound to something else. Escape (pause), Return and Tab (moving through the
// dialogs), F3 and F11 (window) cannot be taken.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/input.h"

namespace sd {

struct DrivingAction {
  const char* id;     // in the settings file
  const char* label;  // on the rebinding screen
  Key gameKey;        // what the game reads
};

inline constexpr std::array<DrivingAction, 8> kDrivingActions{{
    {"throttle", "THROTTLE", Key::Up},
    {"reverse", "BRAKE / REVERSE", Key::Down},
    {"left", "STEER LEFT", Key::Left},
    {"right", "STEER RIGHT", Key::Right},
    {"brake", "HANDBRAKE", Key::Space},
    {"nitro", "NITRO", Key::LeftShift},
    {"getInOut", "GET IN / OUT", Key::F},
    {"camera", "CINEMATIC CAMERA", Key::K},
}};

class KeyBindings {
 public:
  KeyBindings() { reset(); }
  // Every action back on its own key.
  void reset();
  // The keyboard key of action `i`.
  Key key(size_t i) const { return keys_[i]; }
  // Binds action `i` to `k`; an action that had `k` takes the key `i` gave up,
  // so no key ever does two things. False (nothing changed) for a key that
  // cannot be taken.
  bool bind(size_t i, Key k);
  static bool bindable(Key k);
  // Index of the action with this id; -1 when none.
  static int find(std::string_view id);

  // The keyboard map these bindings make (Input::setKeyMap).
  Input::KeyMap keyMap() const;

 private:
  std::array<Key, kDrivingActions.size()> keys_{};
};

}  // namespace sd
