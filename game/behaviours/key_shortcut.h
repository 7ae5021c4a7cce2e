// A keyboard shortcut for an on-screen button: when `key` goes down, calls
// `calls` — only while `onlyWhenActive` is active (if set) and `onlyWhenInactive`
// is not (if set). One press fires one shortcut, so two of them on Escape open
// and close the pause panel.
#pragma once

#include <string>

#include "engine/input.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/instance.h"
#include "game/play_state.h"

namespace sd {

class KeyShortcut : public Component {
 public:
  std::string key;  // a key name of engine/input.h: "Escape", "F", ...
  Callbacks calls;
  Ref<GameObject> onlyWhenActive;
  Ref<GameObject> onlyWhenInactive;

  void onFrame() override;

 private:
  static constexpr ServiceField<&PlayState::shortcutFrame> usedFrame_{};
  static constexpr ServiceField<&PlayState::shortcutKey> usedKey_{};
};

}  // namespace sd
