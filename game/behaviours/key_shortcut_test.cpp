/*
 * Checks that two shortcuts on one key, with opposite conditions on the same panel, act as a
 * toggle. The scene binds them by name to the panel's Open and Close, and the test sets the key
 * state and runs frames.
 */
#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "game/behaviours/key_shortcut.h"

namespace sd {
namespace {

class Panel : public Component {
 public:
  // Open has to work while its own object is inactive, which is how the scene starts it.
  void Open() { gameObject().setActive(true); }
  void Close() { gameObject().setActive(false); }
};
SD_COMPONENT(Panel) {
  t.method("Open", &Panel::Open);
  t.method("Close", &Panel::Close);
}

TEST(KeyShortcut, OnePressActsOnceAndOnlyWhenItsConditionsHold) {
  testing::TestEngine eng;
  eng->scenes().loadFromText(R"({"objects": [
    {"name": "Pause", "active": false, "components": [{"type": "Panel"}]},
    {"name": "Keys", "components": [
      {"type": "KeyShortcut", "key": "Escape", "onlyWhenInactive": "Pause",
       "calls": [{"target": "Pause", "component": "Panel", "method": "Open"}]},
      {"type": "KeyShortcut", "key": "Escape", "onlyWhenActive": "Pause",
       "calls": [{"target": "Pause", "component": "Panel", "method": "Close"}]}]}]})",
                             "Keys");
  GameObject* pause = eng->world().findByPath("Pause");
  auto press = [&] {
    eng->input().setKey(Key::Escape, true);
    eng.frames(1);
    // The frame after the release lets the key be seen up, so the next call counts as a new press.
    eng->input().setKey(Key::Escape, false);
    eng.frames(1);
  };
  eng.frames(1);
  press();
  // Would fail if the closing shortcut, finding the panel just opened, acted on the same press.
  EXPECT_TRUE(pause->activeSelf()) << "the first press opens, and the second shortcut waits";
  eng.frames(5);  // holding nothing does nothing
  EXPECT_TRUE(pause->activeSelf());
  press();
  EXPECT_FALSE(pause->activeSelf());
}

}  // namespace
}  // namespace sd
