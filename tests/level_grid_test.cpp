// The real menu's level grid: fifty buttons on five pages of ten, each bound to
// onSelectLevel with its own index, the page arrows shown, and the unlocks,
// marks and opening page for the progress a player can have.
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

TEST(LevelGrid, ProgressOpensTheNextLevelsPageWithItsMarks) {
  struct Case {
    int lc, page;
  };
  for (const Case c :
       {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{25, 2}, Case{49, 4}, Case{50, 0}}) {
    SCOPED_TRACE(c.lc);
    Grid g(c.lc);
    EXPECT_EQ(g.shownPage(), c.page);
    for (int i = 0; i < 50; ++i) {
      SCOPED_TRACE(i);
      GameObject& b = g.handler->levelButtons[i]->gameObject();
      EXPECT_EQ(g.handler->levelButtons[i]->interactable, i <= c.lc);
      EXPECT_EQ(b.child(0)->activeSelf(), i == c.lc);
      EXPECT_EQ(b.child(1)->activeSelf(), i > c.lc);
      EXPECT_EQ(b.child(2)->activeSelf(), i < c.lc);
    }
  }
  // The arrows wrap: right from the last page, left from the first.
  Grid g(49);
  g.eng->world().findByPath("Canvas/LevelPanel/PageRight")->getComponent<Button>()->click();
  EXPECT_EQ(g.shownPage(), 0);
  g.eng->world().findByPath("Canvas/LevelPanel/PageLeft")->getComponent<Button>()->click();
  EXPECT_EQ(g.shownPage(), 4);
}

}  // namespace
}  // namespace sd
