// A keyboard shortcut for an on-screen button: when `key` goes down, calls
// `calls` — only while `onlyWhenActive` is active (if set) and `onlyWhenInactive`
// is not (if set). One press fires one shortcut, so two of them on Escape open
// and close the pause panel.
#pragma once

#include <string>

#include "engine/input.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace sd {

class KeyShortcut : public Component {
 public:
  std::string key;  // a key name of engine/input.h: "Escape", "F", ...
  Callbacks calls;
  Ref<GameObject> onlyWhenActive;
  Ref<GameObject> onlyWhenInactive;

  void onFrame() override;

 private:
  static inline uint64_t usedFrame_ = 0;
  static inline Key usedKey_ = Key::None;
};

}  // namespace sd
