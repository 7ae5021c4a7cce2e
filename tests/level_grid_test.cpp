// The real menu's level grid: fifty buttons on five pages of ten, each bound to
// onSelectLevel with its own index, and the page arrows shown and wrapping.
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/testing.h"
#include "engine/ui/widgets.h"
#include "engine/value.h"
#include "engine/world.h"
#include "game/frontend/level_selection_handler.h"

namespace sd {
namespace {

struct Grid {
  explicit Grid(int levelsCompleted) {
    eng->store().setInt("LevelsCompleted", levelsCompleted);
    eng->scenes().loadNow("MainMenu");
    eng.frames(2);
    panel = eng->world().findByPath("Canvas/LevelPanel");
    panel->setActive(true);
    eng.frames(1);
    handler = panel->getComponent<LevelSelectionHandler>();
  }
  int shownPage() const {
    int shown = -1, count = 0;
    for (size_t p = 0; p < handler->levelSheets.size(); ++p)
      if (handler->levelSheets[p]->activeInHierarchy()) shown = static_cast<int>(p), ++count;
    return count == 1 ? shown : -1;
  }
  testing::TestEngine eng;
  GameObject* panel = nullptr;
  LevelSelectionHandler* handler = nullptr;
};

TEST(LevelGrid, FiftyButtonsOnFivePagesEachPlayingItsOwnLevel) {
  Grid g(0);
  ASSERT_NE(g.handler, nullptr);
  ASSERT_EQ(g.handler->levelSheets.size(), 5u);
  ASSERT_EQ(g.handler->levelButtons.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    Button* b = g.handler->levelButtons[i].get();
    ASSERT_NE(b, nullptr);
    // Ten to a page, in level order.
    EXPECT_EQ(b->gameObject().parent(), g.handler->levelSheets[i / 10].get());
    ASSERT_EQ(b->onClick.size(), 1u);
    const Callback& press = b->onClick[0];
    EXPECT_EQ(press.method, "onSelectLevel");
    ASSERT_TRUE(press.arg && press.arg->isNumber());
    EXPECT_EQ(press.arg->asNumber(), i);
    ASSERT_GE(b->gameObject().children().size(), 3u);
    EXPECT_EQ(b->gameObject().child(0)->name(), "Marker");
    EXPECT_EQ(b->gameObject().child(1)->name(), "Lock");
    EXPECT_EQ(b->gameObject().child(2)->name(), "Done");
  }
  for (const char* arrow : {"PageLeft", "PageRight"}) {
    GameObject* a = g.panel->find(arrow);
    ASSERT_NE(a, nullptr) << arrow;
    EXPECT_TRUE(a->activeInHierarchy()) << arrow;
  }
}

// The unlocks, marks and opening page for each progress are checked on this same
// scene by the front end's LevelGrid tests; here the page arrows' buttons.
TEST(LevelGrid, ThePageArrowsWrapFromTheLastPageAndTheFirst) {
  Grid g(49);
  ASSERT_EQ(g.shownPage(), 4);
  g.eng->world().findByPath("Canvas/LevelPanel/PageRight")->getComponent<Button>()->click();
  EXPECT_EQ(g.shownPage(), 0);
  g.eng->world().findByPath("Canvas/LevelPanel/PageLeft")->getComponent<Button>()->click();
  EXPECT_EQ(g.shownPage(), 4);
}

}  // namespace
}  // namespace sd
