// The progress rules: key names, counters, ownership, buying, level unlocking.
#include "game/progress/progress.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/store/memory_store.h"

namespace sd::progress {
namespace {

// Saved progress from earlier runs is read under these exact names.
TEST(ProgressKeys, AreTheSavedNames) {
  EXPECT_EQ(kTotalCoins, "TotalCoins");
  EXPECT_EQ(kTotalHealth, "TotalHealth");
  EXPECT_EQ(kLevelsCompleted, "LevelsCompleted");
  EXPECT_EQ(kPlayerVehicle, "PlayerVehicle");
  EXPECT_EQ(kTrackIndex, "TrackIndex");
  EXPECT_EQ(kRaceType, "RaceType");
  EXPECT_EQ(kDay, "Day");
  EXPECT_EQ(kLastReward, "LastReward");
  EXPECT_EQ(kLastRewardTime, "LastRewardTime");
  // One-digit and two-digit indices pin the plain decimal form, with no padding and no separator.
  EXPECT_EQ(unlockPlayerKey(0), "UnlockPlayer0");
  EXPECT_EQ(unlockPlayerKey(11), "UnlockPlayer11");
  EXPECT_EQ(unlockCharacterKey(3), "UnlockCharacter3");
  EXPECT_EQ(unlockCharacterKey(10), "UnlockCharacter10");
}

// The first add finds no entry and starts from 0; the second must build on the 5 that the first
// one stored.
TEST(Progress, CountersStartAtZeroAndSaturate) {
  MemoryStore s;
  addToCounter(s, kTotalHealth, 5);
  addToCounter(s, kTotalHealth, 5);
  EXPECT_EQ(s.getInt(kTotalHealth), 10);

  // The true sum is 9995 above the int32 limit; wrapping would turn a large balance negative.
  s.setInt(kTotalCoins, std::numeric_limits<int32_t>::max() - 5);
  addToCounter(s, kTotalCoins, 10000);
  EXPECT_EQ(s.getInt(kTotalCoins), std::numeric_limits<int32_t>::max());
}

TEST(Progress, OnlyExactlyOneIsOwned) {
  MemoryStore s;
  EXPECT_FALSE(isOwned(s, "UnlockPlayer4"));
  for (int32_t v : {0, 2, -1, 11}) {
    s.setInt("UnlockPlayer4", v);
    EXPECT_FALSE(isOwned(s, "UnlockPlayer4")) << v;
  }
  // The text "1" must not pass for the integer 1: ownership depends on the stored type as well as
  // the value.
  s.setString("UnlockPlayer4", "1");
  EXPECT_FALSE(isOwned(s, "UnlockPlayer4"));
  s.setInt("UnlockPlayer4", 1);
  EXPECT_TRUE(isOwned(s, "UnlockPlayer4"));
}

TEST(Progress, BuyingNeedsTheFullPriceAndWritesCoinsFirst) {
  MemoryStore s;
  std::vector<std::string> writes;
  // std::get throws on a string value, so this observer suits only tests that write integers.
  s.setWriteObserver([&](const std::string& key, const StoreValue& v) {
    writes.push_back(key + "=" + std::to_string(std::get<int32_t>(v)));
  });

  s.setInt(kTotalCoins, 4999);
  // Drops the setup write from the log, so that only what buy() writes is compared.
  writes.clear();
  // One coin short: the refusal must leave no trace, neither a changed balance nor an ownership
  // entry of 0.
  EXPECT_EQ(buy(s, unlockPlayerKey(2), 5000), BuyResult::NotEnoughCoins);
  EXPECT_TRUE(writes.empty());
  EXPECT_FALSE(s.has("UnlockPlayer2"));

  s.setInt(kTotalCoins, 5000);
  writes.clear();
  // A balance equal to the price is enough. The vector comparison also fixes the order, coins
  // before ownership.
  EXPECT_EQ(buy(s, unlockPlayerKey(2), 5000), BuyResult::Bought);
  EXPECT_EQ(writes, (std::vector<std::string>{"TotalCoins=0", "UnlockPlayer2=1"}));

  // A panel with its own coin key.
  s.setInt("Gems", 30);
  EXPECT_EQ(buy(s, unlockCharacterKey(1), 20, "Gems"), BuyResult::Bought);
  EXPECT_EQ(s.getInt("Gems"), 10);
  EXPECT_EQ(s.getInt(kTotalCoins), 0);
  EXPECT_TRUE(isOwned(s, "UnlockCharacter1"));
}

TEST(Progress, LevelUnlockOnlyMovesForwardAndWrapsAPastTheEndIndex) {
  MemoryStore s;
  s.setInt(kLevelsCompleted, 2);
  // The steps share one store and run in order, so each completedAfter builds on the rows before
  // it; reordering them changes the expected values.
  struct Step {
    int index;
    int count;
    int indexAfter;
    int32_t completedAfter;
  };
  const Step steps[] = {
      {4, 50, 4, 5},     // ahead of the progress: raised to index + 1
      {1, 50, 1, 5},     // an earlier level again: unchanged
      {5, 50, 5, 6},     // exactly the next level
      {49, 50, 49, 50},  // the last level
      {50, 50, 0, 50},   // past the end: wraps to 0, progress stays
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.index);
    int index = st.index;
    unlockNextLevel(s, index, st.count);
    EXPECT_EQ(index, st.indexAfter);
    EXPECT_EQ(s.getInt(kLevelsCompleted), st.completedAfter);
  }

  // In a store without the key the counter reads 0, which is not past index 0, so the first
  // completion writes 1.
  MemoryStore first;
  int index = 0;
  unlockNextLevel(first, index, 50);
  EXPECT_EQ(first.getInt(kLevelsCompleted), 1);
}

TEST(Progress, RaceTypeNames) {
  EXPECT_STREQ(raceTypeName(0), "Circuit");
  EXPECT_STREQ(raceTypeName(1), "Elimination");
  EXPECT_STREQ(raceTypeName(2), "Checkpoints");
  EXPECT_STREQ(raceTypeName(3), "LapKnockout");
  // The values just outside 0 to 3, one on each side, must give nullptr and not a neighbouring
  // name.
  EXPECT_EQ(raceTypeName(-1), nullptr);
  EXPECT_EQ(raceTypeName(4), nullptr);
}

}  // namespace
}  // namespace sd::progress
