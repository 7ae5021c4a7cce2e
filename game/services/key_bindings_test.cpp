/*
 * Checks the driving key bindings at two levels. The first test installs the map made by
 * KeyBindings in an Input and presses physical keys to see which game keys come out. The second
 * drives the rebinding panel frame by frame and reads the result from the settings service.
 */
#include "game/services/key_bindings.h"

#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "game/services/key_rebind_panel.h"
#include "game/services/settings_file.h"

namespace sd {
namespace {

TEST(KeyBindings, AMovedActionFreesItsOldKeyAndTakingAnotherActionsKeySwapsThem) {
  testing::TestEngine te;
  Input& in = te->input();
  KeyBindings b;
  ASSERT_TRUE(b.bind(5, Key::N));  // nitro
  in.setKeyMap(b.keyMap());
  in.setPhysicalKey(Key::N, true);
  EXPECT_TRUE(in.getKey(Key::LeftShift));
  in.setPhysicalKey(Key::N, false);
  in.setPhysicalKey(Key::LeftShift, true);
  EXPECT_FALSE(in.getKey(Key::LeftShift)) << "the old key no longer boosts";
  in.setPhysicalKey(Key::LeftShift, false);

  ASSERT_TRUE(b.bind(4, Key::N));  // handbrake takes N: nitro gets Space
  EXPECT_EQ(b.key(5), Key::Space);
  in.setKeyMap(b.keyMap());
  // Nitro now sits on Space, so physical Space must give only Left Shift, not its own game key as
  // well.
  in.setPhysicalKey(Key::Space, true);
  EXPECT_TRUE(in.getKey(Key::LeftShift));
  EXPECT_FALSE(in.getKey(Key::Space));
  in.setPhysicalKey(Key::Space, false);

  // Steering left on J: W/A/S/D still drive, the left arrow does nothing.
  ASSERT_TRUE(b.bind(2, Key::J));
  in.setKeyMap(b.keyMap());
  // keyMap points A at the game key Left, not at the action's new key, so A still steers while the
  // physical left arrow maps to nothing.
  in.setPhysicalKey(Key::A, true);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -1);
  in.setPhysicalKey(Key::A, false);
  in.setPhysicalKey(Key::Left, true);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0);
  in.setPhysicalKey(Key::Left, false);

  EXPECT_FALSE(b.bind(0, Key::Escape));
  EXPECT_FALSE(b.bind(0, Key::F11));
  in.setKey(Key::Space, true);  // a gamepad's B presses the game key itself
  EXPECT_TRUE(in.getKey(Key::Space));
}

TEST(KeyRebindPanel, WaitsForTheNextKeyAndEscapeKeepsTheOldOne) {
  testing::TestEngine te;
  GameObject& o = te->world().create("Keys");
  auto& panel = o.addComponent<KeyRebindPanel>();
  te.frames(1);
  panel.Rebind(7);  // cinematic camera
  // The panel ignores presses in the frame where waiting began, so one frame passes before the key
  // is pressed.
  te.frames(1);
  EXPECT_EQ(panel.waitingFor(), 7);
  te->input().setPhysicalKey(Key::Return, true);  // menu keys are not taken
  te.frames(1);
  te->input().setPhysicalKey(Key::Return, false);
  EXPECT_EQ(panel.waitingFor(), 7);
  te->input().setPhysicalKey(Key::C, true);
  te.frames(1);
  te->input().setPhysicalKey(Key::C, false);
  EXPECT_EQ(panel.waitingFor(), -1);
  EXPECT_EQ(te->service<SettingsFile>().keys().key(7), Key::C);

  panel.Rebind(7);
  te.frames(1);
  te->input().setPhysicalKey(Key::Escape, true);
  te.frames(1);
  te->input().setPhysicalKey(Key::Escape, false);
  EXPECT_EQ(panel.waitingFor(), -1);
  EXPECT_EQ(te->service<SettingsFile>().keys().key(7), Key::C);

  panel.Rebind(7);
  te.frames(1);
  // setKey presses no physical key, so the panel must notice Escape through the game key, before
  // it gives up for lack of a physical one.
  te->input().setKey(Key::Escape, true);  // a gamepad's Start gives up waiting too
  te.frames(1);
  EXPECT_EQ(panel.waitingFor(), -1);
}

}  // namespace
}  // namespace sd
