// The level grid: unlocks, completed marks and the next-level marker from
// "LevelsCompleted", the opening page, and paging with wrap.
#include <gtest/gtest.h>

#include "engine/ui/widgets.h"
#include "game/frontend/level_selection_handler.h"
#include "game/frontend/menu_test_support.h"

namespace sd {
namespace {

LevelSelectionHandler& grid(testing::MenuHarness& h) {
  return h.get<LevelSelectionHandler>("Canvas/LevelPanel");
}

// Gives a page only when exactly one is visible. None or several give -1, so a page left showing
// by mistake fails the test.
int shownPage(testing::MenuHarness& h) {
  int shown = -1, count = 0;
  const auto& pages = grid(h).levelSheets;
  for (size_t p = 0; p < pages.size(); ++p)
    if (pages[p]->activeInHierarchy()) shown = static_cast<int>(p), ++count;
  return count == 1 ? shown : -1;
}

TEST(LevelGrid, ProgressUnlocksMarksAndPicksTheOpeningPage) {
  // 9 and 10, and 49 and 50, sit on either side of a page rule; 75 lies past the last button and
  // -3 must act as 0.
  struct Case {
    int lc;
    int page;
  } cases[] = {{0, 0}, {9, 0}, {10, 1}, {25, 2}, {49, 4}, {50, 0}, {75, 0}, {-3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lc);
    // A new menu for each case, because the opening page is chosen once and marks from an earlier
    // case would remain.
    testing::MenuHarness h;
    h.load();
    h.store().setInt("LevelsCompleted", c.lc);
    h.find("Canvas/LevelPanel")->setActive(true);
    h.eng.frames(1);
    EXPECT_EQ(shownPage(h), c.page);
    const int lc = std::max(0, c.lc);
    const auto& buttons = grid(h).levelButtons;
    ASSERT_EQ(buttons.size(), 50u);
    for (int i = 0; i < 50; ++i) {
      SCOPED_TRACE(i);
      GameObject* b = &buttons[i]->gameObject();
      // The next level is playable too, so a count of 9 unlocks ten buttons, 0 to 9.
      EXPECT_EQ(buttons[i]->interactable, i <= lc);
      EXPECT_EQ(b->child(0)->activeSelf(), i == lc);  // next-level marker
      EXPECT_EQ(b->child(1)->activeSelf(), i > lc);   // lock
      EXPECT_EQ(b->child(2)->activeSelf(), i < lc);   // completed
    }
  }
}

TEST(LevelGrid, PagesWrapAndTheLastViewedPageIsKept) {
  testing::MenuHarness h;
  h.load();
  h.store().setInt("LevelsCompleted", 12);
  h.find("Canvas/LevelPanel")->setActive(true);
  h.eng.frames(1);
  // The local name hides the helper function, so the call has to be qualified.
  auto& grid = sd::grid(h);
  ASSERT_EQ(grid.levelSheets.size(), 5u);
  EXPECT_EQ(LevelSelectionHandler::instance.get(), &grid);
  EXPECT_EQ(shownPage(h), 1);

  // Three steps go from page 1 to page 4, the last; the fourth wraps.
  grid.Right();
  grid.Right();
  grid.Right();
  EXPECT_EQ(shownPage(h), 4);
  grid.Right();
  EXPECT_EQ(shownPage(h), 0);
  grid.Left();
  EXPECT_EQ(shownPage(h), 4);
  // Left logs the index it arrives at, here after wrapping from 0.
  EXPECT_TRUE(h.eng.logged("4"));
  grid.Left();
  EXPECT_EQ(shownPage(h), 3);
  EXPECT_EQ(h.forwardClicks(), 4);
  EXPECT_EQ(h.backClicks(), 2);

  // Closing and reopening shows the page last viewed, not the next level's.
  h.find("Canvas/LevelPanel")->setActive(false);
  h.find("Canvas/LevelPanel")->setActive(true);
  EXPECT_EQ(shownPage(h), 3);
}

}  // namespace
}  // namespace sd
