#include "game/services/key_bindings.h"

namespace sd {

void KeyBindings::reset() {
  for (size_t i = 0; i < keys_.size(); ++i) keys_[i] = kDrivingActions[i].gameKey;
}

bool KeyBindings::bindable(Key k) {
  return k != Key::None && k != Key::Count && k != Key::Escape && k != Key::Return && k != Key::Tab &&
         k != Key::F3 && k != Key::F11;
}

bool KeyBindings::bind(size_t i, Key k) {
  if (i >= keys_.size() || !bindable(k)) return false;
  for (size_t j = 0; j < keys_.size(); ++j)
    if (j != i && keys_[j] == k) keys_[j] = keys_[i];  // swap
  keys_[i] = k;
  return true;
}

int KeyBindings::find(std::string_view id) {
  for (size_t i = 0; i < kDrivingActions.size(); ++i)
    if (id == kDrivingActions[i].id) return static_cast<int>(i);
  return -1;
}

Input::KeyMap KeyBindings::keyMap() const {
  Input::KeyMap m = Input::identityKeyMap();
  auto at = [&](Key k) -> Key& { return m[static_cast<size_t>(k)]; };
  // An action's own key does nothing of its own once the action moved away...
  for (auto& a : kDrivingActions) at(a.gameKey) = Key::None;
  // ... and the letter twins of the arrows with it.
  const std::pair<Key, Key> twins[] = {{Key::W, Key::Up}, {Key::S, Key::Down}, {Key::A, Key::Left},
                                       {Key::D, Key::Right}};
  for (auto [letter, arrow] : twins) at(letter) = arrow;
  for (size_t i = 0; i < keys_.size(); ++i) at(keys_[i]) = kDrivingActions[i].gameKey;
  return m;
}

}  // namespace sd
