// Best times, medals and the par table.
#include "game/runs/run_records.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/store/memory_store.h"
#include "engine/testing/testing.h"
#include "game/progress/save_keys.h"

namespace sd::runs {
namespace {

// Each accepted run is written back, so the cases depend on their order. 41.2504 s is stored as
// 41250 whole milliseconds, which is why 41.25 then ties with it and is refused. Zero and negative
// runs come after 40.0, so being faster is not enough to be accepted.
TEST(BestTime, OnlyAFasterRunReplacesIt) {
  MemoryStore s;
  EXPECT_EQ(bestTimeKey(12), "BestTime12");
  EXPECT_FALSE(bestTime(s, 3));

  struct Case {
    double run;
    bool replaces;
  } cases[] = {{41.2504, true}, {41.251, false}, {41.25, false},
               {40.0, true},    {0.0, false},    {-3.0, false}};
  for (const Case& c : cases) {
    auto e = bestTimeEntry(s, 3, c.run);
    EXPECT_EQ(e.has_value(), c.replaces) << c.run;
    if (e) s.setMany({*e});
  }
  EXPECT_DOUBLE_EQ(*bestTime(s, 3), 40.0);
  EXPECT_FALSE(bestTime(s, 2)) << "one level's time belongs to it alone";

  // Damage in the store is not a time: a faster-than-possible record is ignored
  // and the next real run replaces it.
  s.setInt(bestTimeKey(5), -10);
  EXPECT_FALSE(bestTime(s, 5));
  EXPECT_TRUE(bestTimeEntry(s, 5, 50.0));
}

// A backup of the progress carries the best times and the ghost switch.
TEST(BestTime, ItsKeysAreKnownToTheProgressImport) {
  struct Case {
    const char* key;
    StoreValue value;
    bool ok;
  } cases[] = {{"BestTime12", int32_t{41250}, true}, {"GhostHidden", int32_t{1}, true},
               {"BestTime12", int32_t{0}, false},    {"BestTime01", int32_t{41250}, false},
               {"GhostHidden", int32_t{2}, false},   {"BestTime3", std::string("fast"), false}};
  // An empty answer from checkSaveEntry means the entry is accepted. Refused are a time of 0 ms, a
  // level written with a leading zero, a switch value of 2 and text in place of a number.
  for (const Case& c : cases)
    EXPECT_EQ(progress::checkSaveEntry(c.key, c.value).empty(), c.ok) << c.key;
}

TEST(Medal, ParsFromTheAutopilotAndTheirEdges) {
  const ParTime p = parFromAutopilot(40.0);
  EXPECT_DOUBLE_EQ(p.gold, 42.0);
  EXPECT_DOUBLE_EQ(p.silver, 48.0);
  EXPECT_DOUBLE_EQ(p.bronze, 56.0);
  // 12.167 * 1.05 is 12.775, and the next tenth up is 12.8.
  EXPECT_DOUBLE_EQ(parFromAutopilot(12.167).gold, 12.8) << "rounded up to a tenth";

  // With pars of 42, 48 and 56 s, a time equal to a par still earns its medal and a millisecond
  // more drops to the next. 0.0 lies under every par but is no finished run, so it earns none.
  struct Case {
    double t;
    Medal m;
  } cases[] = {{30.0, Medal::Gold},   {42.0, Medal::Gold},     {42.001, Medal::Silver},
               {48.0, Medal::Silver}, {55.999, Medal::Bronze}, {56.0, Medal::Bronze},
               {56.001, Medal::None}, {0.0, Medal::None}};
  for (const Case& c : cases) EXPECT_EQ(medalFor(c.t, p), c.m) << c.t;
}

TEST(ParTimes, ReadsTheTableAndRefusesDamage) {
  testing::TestEngine eng;
  testing::TempDir dir;
  const auto file = std::filesystem::path(dir.path) / "par_times.json";
  // The unnamed stream closes at the end of the statement, so the text is on disk before load
  // reads it.
  std::ofstream(file) << ParTimes::toJson({parFromAutopilot(20), parFromAutopilot(30)});

  ParTimes t(*eng);
  t.load(file);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_DOUBLE_EQ(t.find(1)->gold, 31.5);
  EXPECT_EQ(t.find(2), nullptr);
  EXPECT_EQ(t.find(-1), nullptr);

  MemoryStore s;
  EXPECT_EQ(t.medal(s, 1), Medal::None) << "no best time, no medal";
  // 33 s misses level 1's gold of 31.5 s but is within its silver of 36 s.
  s.setInt(bestTimeKey(1), 33000);
  EXPECT_EQ(t.medal(s, 1), Medal::Silver);

  // The same object is loaded again, so a size of 0 also shows that a failed load discards the two
  // levels read earlier.
  for (const char* bad :
       {"{\"levels\": [{\"level\": 0, \"gold\": ", "[1, 2]",
        "{\"levels\": [{\"level\": 0, \"gold\": \"fast\", \"silver\": 2, \"bronze\": 3}]}"}) {
    std::ofstream(file, std::ios::trunc) << bad;
    t.load(file);
    EXPECT_EQ(t.size(), 0u) << bad;
  }
  // An entry whose pars are out of order is dropped; the rest of the table stays.
  std::ofstream(file, std::ios::trunc)
      << R"({"levels": [{"level": 0, "gold": 30, "silver": 20, "bronze": 40},
                        {"level": 1, "gold": 10, "silver": 20, "bronze": 40}]})";
  // Level 0 has gold 30 above silver 20. Level 1 must still be found under its own number, not
  // moved down into the gap.
  t.load(file);
  EXPECT_EQ(t.find(0), nullptr);
  ASSERT_NE(t.find(1), nullptr);
  EXPECT_TRUE(eng.logged("par times: bad entry for level 0 in " + file.string()));
}

}  // namespace
}  // namespace sd::runs
