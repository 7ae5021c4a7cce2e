// The command-line tools around the game: scripts and the progress backup.
#include <gtest/gtest.h>

#include "app/progress_cmd.h"
#include "app/script.h"
#include "engine/store/memory_store.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

// Ten script lines give eight actions: the comment and the blank line yield none, and the "at 3.5"
// line, written after "at 4", comes out first.
TEST(Script, ParsesEveryActionAndSortsByTime) {
  auto actions = parseScript(
      "# warm up\n"
      "at 4 key F up\n"
      "at 3.5 key F down\n"
      "\n"
      "at 6 click Canvas/PausePanel/Resume\n"
      "at 7 call Canvas/HUD UIManager onPaused\n"
      "at 8 call Level1 Thing Add 3\n"
      "at 9 call Level1 Thing Say \"hello there\"\n"
      "at 10 app background\n"
      "at 11 app foreground\n",
      "s");
  ASSERT_EQ(actions.size(), 8u);
  EXPECT_EQ(actions[0].key, Key::F);
  EXPECT_TRUE(actions[0].down);
  EXPECT_DOUBLE_EQ(actions[0].at, 3.5);
  EXPECT_FALSE(actions[1].down);
  EXPECT_EQ(actions[2].kind, ScriptAction::Kind::Click);
  EXPECT_EQ(actions[2].path, "Canvas/PausePanel/Resume");
  EXPECT_EQ(actions[3].method, "onPaused");
  EXPECT_FALSE(actions[3].arg.has_value());
  ASSERT_TRUE(actions[4].arg.has_value());
  // An unquoted 3 arrives as a number, a quoted text as a string without its quotes, and a call
  // with no argument leaves arg empty.
  EXPECT_EQ(actions[4].arg->asNumber(), 3);
  EXPECT_EQ(actions[5].arg->asString(), "hello there");
  EXPECT_EQ(actions[6].kind, ScriptAction::Kind::App);
  // App actions reuse the `down` flag: true for background, false for foreground.
  EXPECT_TRUE(actions[6].down);
  EXPECT_FALSE(actions[7].down);
}

TEST(Script, ABadLineIsAnErrorNamingTheLine) {
  const char* bad[] = {"at x key F down", "at 1 key Fx down", "at 1 key F sideways", "at 1 jump",
                       "after 1 key F down", "at 1 click", "at 1 call A B", "at -1 key F down",
                       "at 1 app", "at 1 app sideways", "at 1 app background now"};
  for (const char* line : bad) {
    try {
      parseScript(std::string("at 0 key K down\n") + line + "\n", "my.script");
      ADD_FAILURE() << "accepted: " << line;
    } catch (const ScriptError& e) {
      // rfind from position 0 can match only at the very start, so this is a prefix check.
      EXPECT_EQ(std::string(e.what()).rfind("my.script:2: ", 0), 0u) << e.what();
    }
  }
}

TEST(ProgressBackup, RoundTripsAndRefusesBadFilesUntouched) {
  MemoryStore s;
  s.setInt("TotalCoins", 1500);
  s.setString("PlayerVehicle", "Car03");
  s.setInt("UnlockPlayer11", 1);
  const std::string json = storeToJson(s);
  MemoryStore t;
  // A key absent from the JSON shows that the default import replaces the whole store: three
  // entries remain, not four.
  t.setInt("Stale", 1);
  storeFromJson(t, json);
  EXPECT_EQ(t.entries().size(), 3u);
  EXPECT_EQ(t.getInt("TotalCoins"), 1500);
  EXPECT_EQ(t.getString("PlayerVehicle"), "Car03");
  EXPECT_FALSE(t.has("Stale"));

  const char* bad[] = {"not json", "[1, 2]", R"({"TotalCoins": 1.5})", R"({"TotalCoins": 99999999999})",
                       R"({"TotalCoins": true})", R"({"A": 1, "B": null})"};
  for (const char* text : bad) {
    EXPECT_THROW(storeFromJson(t, text), std::runtime_error) << text;
    EXPECT_EQ(t.getInt("TotalCoins"), 1500) << "a refused file changes nothing: " << text;
    // The count catches a half-applied file, such as one whose first key went in before a later
    // key was refused.
    EXPECT_EQ(t.entries().size(), 3u);
  }
}

}  // namespace
}  // namespace sd
