/*
 * Exercises the loading screen from two sides: its static conversions against a table of progress
 * values, and the component itself inside a running engine. For the latter, the fixture writes a
 * menu scene and two target scenes as JSON into a temporary directory, starts the engine there and
 * loads the menu with the screen still inactive. A test then names a scene, activates the screen
 * and steps frames, reading the label, the bar and the active scene between steps.
 */
#include "game/frontend/loading_bar_script.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"

namespace sd {
namespace {

using testing::TempDir;
using testing::TestEngine;

TEST(LoadingBar, ProgressReadsAsTheBarAndAWholePercentage) {
  struct Case {
    float progress;
    float bar;
    const char* text;
  };
  // Percentages round down: 0.899 / 0.9 is 0.99889, which reads 99%, so 100% appears only from 0.9
  // on. Values outside 0..0.9 clamp to the ends.
  const Case cases[] = {
      {0.0f, 0.0f, "0%"},     {0.45f, 0.5f, "50%"},  {0.899f, 0.99889f, "99%"},
      {0.9f, 1.0f, "100%"},   {1.0f, 1.0f, "100%"},  {0.009f, 0.01f, "1%"},
      {-0.2f, 0.0f, "0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    EXPECT_NEAR(LoadingBarScript::barValue(c.progress), c.bar, 1e-4);
    EXPECT_EQ(LoadingBarScript::percentText(c.progress), c.text);
  }
}

// A menu scene with an inactive loading screen, and the two scenes it may load.
class LoadingScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path + "/scenes");
    std::ofstream(dir.path + "/scenes/MainMenu.json") << R"({"name": "MainMenu", "objects": [
      {"name": "Loading", "active": false,
       "components": [{"type": "LoadingBarScript", "LoadingSceneName": "RunnerScene",
                       "loadingText": "Loading/Label", "sliderBar": "Loading/Bar"}],
       "children": [{"name": "Label", "components": [{"type": "Text", "text": "-"}]},
                    {"name": "Bar", "active": false, "components": [{"type": "Slider"}]}]}]})";
    for (const char* s : {"RunnerScene", "MultiplayerScene"})
      std::ofstream(dir.path + "/scenes/" + s + ".json")
          << R"({"name": ")" << s << R"(", "objects": [{"name": "Marker"}]})";
    te = std::make_unique<TestEngine>(1, dir.path);
    (*te)->scenes().loadNow("MainMenu");
    (*te).frames(1);
    // Both pointers belong to the menu scene, so a test must not use them once another scene has
    // replaced it.
    screen = (*te)->world().findByPath("Loading");
    bar = screen->getComponent<LoadingBarScript>();
  }
  std::string label() { return bar->loadingText->text; }

  TempDir dir;
  std::unique_ptr<TestEngine> te;
  GameObject* screen = nullptr;
  LoadingBarScript* bar = nullptr;
};

TEST_F(LoadingScreen, ShowsThePercentageFromTheFirstFrameAndLoadsTheNamedScene) {
  bar->LoadingSceneName = "MultiplayerScene";  // set by the caller before activating
  screen->setActive(true);
  EXPECT_TRUE(bar->sliderBar->gameObject().activeSelf());
  // No frame has run since setActive, so the load routine already reports its first progress
  // during activation.
  EXPECT_EQ(label(), "0%");
  te->frames(2);  // the scene file was read at the end of the first frame
  // A progress of 0.45 gives 0.45 / 0.9 = 0.5.
  EXPECT_EQ(label(), "50%");
  EXPECT_NEAR(bar->sliderBar->value, 0.5f, 1e-4);
  te->frames(5);
  EXPECT_EQ((*te)->scenes().activeScene(), "MultiplayerScene");
  EXPECT_NE((*te)->world().findByPath("Marker"), nullptr);
}

TEST_F(LoadingScreen, UnknownSceneStaysOnLoading) {
  bar->LoadingSceneName = "NoSuchScene";
  screen->setActive(true);
  te->frames(5);
  EXPECT_EQ(label(), "Loading...");
  EXPECT_EQ((*te)->scenes().activeScene(), "MainMenu");
  EXPECT_FALSE(te->logTexts("error").empty());
}

}  // namespace
}  // namespace sd
