// A notice across the top of the screen about the player's saved progress: a
// damaged save restored from a backup, or progress that could not be saved. It
// stays over every scene (it survives loads) for kSeconds of real time, then hides.
#pragma once

#include <string>

#include "engine/object.h"

namespace sd {

class Engine;
class Text;

class SaveNotice : public Component {
 public:
  static constexpr double kSeconds = 10;

  // Shows `text` (making the notice on first use) and mirrors it to the events
  // stream as a "notice" event.
  static void show(Engine& engine, const std::string& text);
  // The text on screen now; "" when hidden or never shown.
  static std::string shown(Engine& engine);

  void onFrame() override;

  double remaining = 0;  // real seconds left on screen

 private:
  Text* label() const;
};

}  // namespace sd
