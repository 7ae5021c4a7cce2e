#include "render/damage.h"

#include <gtest/gtest.h>

namespace sd {
namespace {

const PixelRect kScreen{0, 0, 100, 100};

TEST(ChangedArea, MarksWhatAppearedWentChangedOrMovedAndNothingElse) {
  const std::vector<DrawnPiece> before = {
      {1, 10, {0, 0, 10, 10}}, {2, 20, {50, 50, 60, 60}}, {3, 30, {80, 0, 90, 10}}};
  struct Case {
    const char* what;
    std::vector<DrawnPiece> after;
    PixelRect bounds;
  } cases[] = {
      {"the same", before, {}},
      {"a look changed", {before[0], {2, 21, {50, 50, 60, 60}}, before[2]}, {50, 50, 60, 60}},
      {"moved: old and new place",
       {before[0], {2, 20, {50, 50, 60, 60}}, {3, 30, {80, 20, 90, 30}}},
       {80, 0, 90, 30}},
      {"went", {before[0], before[1]}, {80, 0, 90, 10}},
      {"appeared", {before[0], before[1], before[2], {4, 40, {20, 20, 30, 30}}}, {20, 20, 30, 30}},
      {"drawn in another order", {before[1], before[0], before[2]}, kScreen},
      {"a key twice", {before[0], before[0], before[1], before[2]}, kScreen},
      {"cut to the screen", {before[0], before[1], {3, 31, {90, -20, 130, 10}}}, {80, 0, 100, 10}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(changedArea(before, c.after, kScreen).bounds(), c.bounds) << c.what;
}

TEST(HoldUnderCovers, OnlyChangesWhollyUnderALaterPanelWait) {
  // A button (key 2) under a panel (key 3) drawn after it, which hides the
  // rectangle {10, 10, 90, 90}; a badge (key 4) drawn over the panel.
  const std::vector<DrawnPiece> before = {
      {1, 10, {0, 0, 5, 5}}, {2, 20, {40, 40, 60, 60}}, {3, 30, {10, 10, 90, 90}}, {4, 40, {45, 45, 55, 55}}};
  const std::vector<Cover> panel = {{2, {10, 10, 90, 90}}};
  struct Case {
    const char* what;
    std::vector<DrawnPiece> after;
    std::vector<Cover> covers;
    size_t held;
    PixelRect drawnNow;
  } cases[] = {
      {"the button pulses under the panel",
       {before[0], {2, 21, {38, 38, 62, 62}}, before[2], before[3]}, panel, 1, {}},
      {"the badge over the panel pulses: drawn",
       {before[0], before[1], before[2], {4, 41, {44, 44, 56, 56}}}, panel, 0, {44, 44, 56, 56}},
      {"the button grows out from under the panel: drawn",
       {before[0], {2, 21, {30, 30, 95, 95}}, before[2], before[3]}, panel, 0, {30, 30, 95, 95}},
      {"a panel drawn under the button hides nothing of it",
       {before[0], {2, 21, {38, 38, 62, 62}}, before[2], before[3]}, {{0, {10, 10, 90, 90}}}, 0, {38, 38, 62, 62}},
      {"a button that appears under the panel: drawn",
       {before[0], before[1], {5, 50, {20, 20, 30, 30}}, before[2], before[3]}, {{3, {10, 10, 90, 90}}}, 0,
       {20, 20, 30, 30}},
      {"no panel", {before[0], {2, 21, {38, 38, 62, 62}}, before[2], before[3]}, {}, 0, {38, 38, 62, 62}},
  };
  for (const Case& c : cases) {
    std::vector<DrawnPiece> shown = c.after;
    EXPECT_EQ(holdUnderCovers(before, shown, c.covers), c.held) << c.what;
    EXPECT_EQ(changedArea(before, shown, kScreen).bounds(), c.drawnNow) << c.what;
    // What waits is found again by the next comparison, against what was shown.
    if (c.held > 0) {
      EXPECT_EQ(changedArea(shown, c.after, kScreen).bounds(), (PixelRect{38, 38, 62, 62})) << c.what;
    }
  }
}

TEST(Damage, KeepsFarRectanglesApartAndMergesThoseCheaperTogether) {
  Damage d;
  d.add({0, 0, 10, 10});
  d.add({80, 80, 90, 90});
  EXPECT_EQ(d.rects().size(), 2u);  // one rectangle around both would cost 81 times more
  d.add({5, 0, 15, 10});            // overlaps the first: one rectangle costs less
  ASSERT_EQ(d.rects().size(), 2u);
  EXPECT_EQ(d.rects()[1], (PixelRect{0, 0, 15, 10}));
  EXPECT_DOUBLE_EQ(d.area(), 150 + 100);
  d.add(PixelRect{});  // nothing
  EXPECT_EQ(d.rects().size(), 2u);
  // Past the limit the pair that grows least merges; nothing is lost.
  for (int i = 0; i < 10; ++i) d.add({i * 10, 40, i * 10 + 5, 45});
  EXPECT_LE(d.rects().size(), Damage::kMaxRects);
  for (int i = 0; i < 10; ++i) {
    const PixelRect r{i * 10, 40, i * 10 + 5, 45};
    bool held = false;
    for (const PixelRect& k : d.rects()) held = held || k.clipped(r) == r;
    EXPECT_TRUE(held) << i;
  }
}

// Laid over once per pixel: every pixel of the rectangles given is in exactly
// one rectangle out, and no other pixel is.
TEST(Disjoint, CoversTheSamePixelsEachOnce) {
  const std::vector<std::vector<PixelRect>> cases = {
      {},
      {{10, 10, 20, 20}},
      {{0, 0, 50, 50}, {25, 25, 75, 75}},                   // overlapping corners
      {{0, 0, 100, 100}, {20, 20, 30, 30}},                 // one inside another
      {{20, 20, 30, 30}, {0, 0, 100, 100}},                 // ... given first
      {{0, 40, 100, 60}, {40, 0, 60, 100}, {45, 45, 55, 55}},  // a cross and its middle
      {{0, 0, 10, 10}, {0, 0, 10, 10}, {}},                 // twice, and an empty one
      {{0, 0, 30, 10}, {30, 0, 60, 10}},                    // touching only
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::vector<PixelRect> out = disjoint(cases[k]);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const PixelRect px{x, y, x + 1, y + 1};
        bool in = false;
        for (const PixelRect& r : cases[k]) in = in || !r.clipped(px).empty();
        int times = 0;
        for (const PixelRect& r : out) times += !r.clipped(px).empty();
        ASSERT_EQ(times, in ? 1 : 0) << "case " << k << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace sd
