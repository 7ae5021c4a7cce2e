// The window loop's run limits, in a real (offscreen) window.
#include "app/window.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/testing/testing.h"

// Mesa and the D-Bus client it loads keep allocations alive until exit, which
// the leak checker of a sanitizer build reports as leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace sd {
namespace {

struct ShotCase {
  const char* name;
  bool paused;
  double at;
  int exitCode;
  bool written;
};

TEST(Window, AScreenshotRunEndsInRealTimeEvenWhenGameTimeStandsStill) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const ShotCase cases[] = {
      {"game time reaches the shot", false, 0.25, 0, true},
      // Paused (an advert, the pause panel): the shot never comes, the run still ends.
      {"game time stands still", true, 0.25, 1, false},
  };
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::TestEngine te;
    if (c.paused) te->setTimeScale(0);
    WindowOptions o;
    o.width = 160;
    o.height = 120;
    o.vsync = false;
    o.fixedStep = 1.0 / 60.0;
    o.seconds = 0.5;
    o.screenshot = (std::filesystem::path(dir.path) / "shot.png").string();
    o.screenshotAt = c.at;
    EXPECT_EQ(runWindowed(*te, o), c.exitCode);
    EXPECT_EQ(std::filesystem::exists(o.screenshot), c.written);
    EXPECT_LT(te->clock().realTime(), 1.0);
  }
}

}  // namespace
}  // namespace sd
