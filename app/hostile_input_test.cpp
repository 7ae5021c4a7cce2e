// What a careless or hostile player can hand the game: import files, command
// lines, scripts, a save that is damaged, locked or cannot be written. Each case
// is one that used to be accepted, crash, or end as if all was well.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "app/progress_cmd.h"
#include "app/script.h"
#include "engine/content_dir.h"
#include "engine/store/data_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "engine/testing/testing.h"
#include "game/game_setup.h"
#include "game/progress/save_notice.h"

namespace sd {
namespace {

namespace fs = std::filesystem;

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// on return.
void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// An input and a piece of the message its refusal must contain.
struct Refused {
  std::string text;
  const char* says;
};

// The cases cover numbers too large for 32 bits, values outside a key's range, wrong types,
// unknown or oddly spelled keys such as UnlockPlayer03, and files too deep or too large. The one
// with both Oops and TotalHealth shows that a single message lists every problem found, and that
// its valid TotalCoins is not applied either.
TEST(ProgressImport, RefusesWhatTheGameNeverWritesAndChangesNothing) {
  const std::vector<Refused> cases = {
      {R"({"TotalCoins": 18446744073709551615})", "key 'TotalCoins': 18446744073709551615 is outside the 32-bit range"},
      {R"({"TotalCoins": -5})", "key 'TotalCoins': must be 0 to 2147483647, not -5"},
      {R"({"TotalHealth": -5})", "key 'TotalHealth': must be 0 to"},
      {R"({"LevelsCompleted": -1})", "key 'LevelsCompleted': must be 0 to"},
      {R"({"UnlockPlayer3": 2})", "key 'UnlockPlayer3': must be 0 or 1, not 2"},
      {R"({"UnlockCharacter1": -1})", "must be 0 or 1, not -1"},
      {R"({"TotalCoins": "500"})", "key 'TotalCoins': must be an integer, not a string"},
      {R"({"TotalCoin": 500})", "key 'TotalCoin': unknown key"},
      {R"({"UnlockPlayer03": 1})", "key 'UnlockPlayer03': unknown key"},
      {R"({"UnlockPlayer-1": 1})", "unknown key"},
      {R"({"PlayerVehicle": 3})", "key 'PlayerVehicle': must be a string, not an integer"},
      {R"({"RaceType": "Drag"})", "key 'RaceType': must be"},
      {R"({"Day": 0})", "key 'Day': must be 1 to 31, not 0"},
      {R"({"TotalCoins": 2.5})", "2.5 is not a whole number"},
      {R"({"TotalCoins": 1, "Oops": 1, "TotalHealth": -2})", "key 'Oops': unknown key; key 'TotalHealth'"},
      {std::string(200, '[') + std::string(200, ']'), "nested deeper than 128"},
      {"{\"PlayerVehicle\": \"" + std::string(kMaxImportBytes, 'x') + "\"}", "larger than 1024 KiB"},
  };
  // Two known entries to compare against: every refusal must leave both the count of 2 and the
  // 1500 coins.
  MemoryStore s({{"TotalCoins", int32_t{1500}}, {"UnlockPlayer11", int32_t{1}}});
  for (const Refused& c : cases) {
    // Cut to 80 characters, because the oversized case is longer than kMaxImportBytes.
    SCOPED_TRACE(c.text.substr(0, 80));
    try {
      storeFromJson(s, c.text);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.entries().size(), 2u) << "a refused file changes nothing";
    EXPECT_EQ(s.getInt("TotalCoins"), 1500);
  }
  // What the game does write goes in, whole or merged.
  EXPECT_EQ(storeFromJson(s, R"({"TotalHealth": 3, "BestTime4": 41250, "LastRewardTime": "2026-12-22T10:00:00.0000000+01:00"})",
                          ImportMode::Merge),
            3u);
  // The merged file did not mention TotalCoins, so the old value stays.
  EXPECT_EQ(s.getInt("TotalCoins"), 1500);
  EXPECT_EQ(s.getInt("TotalHealth"), 3);
  // Without a mode the import replaces: the unlock and the three merged keys go, and one entry is
  // left.
  storeFromJson(s, R"({"TotalCoins": 7})");
  EXPECT_EQ(s.entries().size(), 1u);
}

// Bad values on the command line end the program before it runs, with code 2
// and one short line (no 309-digit range).
TEST(CommandLine, BadValuesEndWithCode2AndAShortLine) {
  // A real folder, so that the "is a folder" rows fail for that reason and not because the path is
  // absent.
  testing::TempDir tmp;
  // Every row needs at least two words, since the trace below reads words[1] and words[2].
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--seconds", "nan"}, "nan must be a number of seconds"},
      {{"--seconds", "inf"}, "inf must be a number of seconds"},
      {{"--seconds", "1e999"}, "must be a number of seconds"},
      {{"--seconds", "-1"}, "must be a number of seconds"},
      {{"--seed", "-1"}, "-1 is out of range"},
      {{"--seed", "18446744073709551616"}, "is out of range"},
      {{"--level", "-3"}, "-3 is out of range (0 to 1000000)"},
      {{"--vehicle", "1.5"}, "1.5 is not a whole number"},
      {{"--at", "1e308"}, "must be a number of seconds"},
      {{"--script", tmp.path}, "is a folder, not a file"},
      {{"--script", tmp.path + "/none.script"}, "no such file"},
      {{"--events", tmp.path}, "is a folder, not a file"},
      {{"--events", tmp.path + "/no/such/dir/e.jsonl"}, "does not exist"},
      {{"--screenshot", tmp.path + "/shot.png", "--headless"}, "--screenshot needs a window"},
      {{"--race", "Sprint"}, "--race must be Circuit, Elimination"},
      {{"--race", "Circuit", "--opponents", "8"}, "--opponents must be 1 to 7"},
      {{"--race", "Circuit", "--laps", "0"}, "--laps must be 1 to 20"},
      {{"--race", "Circuit", "--difficulty", "nightmare"}, "--difficulty must be easy, medium, hard"},
      {{"--race", "Circuit", "--scene", "RunnerScene"}, "--race runs in MultiplayerScene"},
      {{"--track", "1"}, "--track requires --race"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"stuntdrive"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    // argv points into the strings of `words`, so that vector must not change until parseOptions
    // has returned.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // Fresh options for each row, so nothing parsed in one case reaches the next.
    Options o;
    ::testing::internal::CaptureStderr();
    auto code = parseOptions(static_cast<int>(argv.size()), argv.data(), o);
    const std::string err = ::testing::internal::GetCapturedStderr();
    SCOPED_TRACE(words[1] + " " + words[2]);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, kBadArgument);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // Bounds the first line of the output. It also fails when there is no newline at all, because
    // npos is far above 160.
    EXPECT_LT(err.find('\n'), 160u) << err;
  }
}

TEST(CommandLine, StartChoicesMustExistInTheContent) {
  const fs::path content = defaultContentDir();
  // -1 stands for "not chosen", so each call can test one choice by itself.
  auto check = [&](int level, int vehicle, int character) {
    GameStartOptions o;
    o.level = level;
    o.vehicle = vehicle;
    o.character = character;
    return checkStartOptions(content, o);
  };
  EXPECT_EQ(check(-1, 99, -1), "--vehicle 99: there are 12 vehicles (0 to 11)");
  // Twelve is the first number past the end, which catches a check that allows the count itself;
  // 11 is accepted further down.
  EXPECT_EQ(check(-1, 12, -1), "--vehicle 12: there are 12 vehicles (0 to 11)");
  EXPECT_NE(check(999, -1, -1).find("--level 999: there are "), std::string::npos);
  EXPECT_NE(check(-1, -1, 99).find("--character 99: there are "), std::string::npos);
  EXPECT_EQ(check(0, 11, 0), "");
  EXPECT_EQ(check(-1, -1, -1), "");
  GameStartOptions race;
  race.race = "Circuit";
  // The same edge for tracks: with four of them, 4 is refused and 3 passes.
  race.track = 4;
  EXPECT_EQ(checkStartOptions(content, race), "--track 4: there are 4 tracks (0 to 3)");
  race.track = 3;
  EXPECT_EQ(checkStartOptions(content, race), "");
}

// Covers times and call arguments alike. 4e7 is finite and still refused, so times have an upper
// limit as well as a lower one.
TEST(Script, TimesAndArgumentsMustBeFinite) {
  const char* bad[] = {"at nan key F down", "at inf key F down", "at 1e999 key F down",
                       "at -0.5 key F down", "at 4e7 key F down",
                       "at 1 call Canvas UIManager Add nan", "at 1 call Canvas UIManager Add -inf"};
  for (const char* line : bad) {
    try {
      parseScript(std::string("at 0 key K down\n") + line + "\nat 2 key K up\n", "s.script");
      ADD_FAILURE() << "accepted: " << line;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("s.script:2: ", 0), 0u) << e.what();
    }
  }
}

// A temporary data folder of its own for each test, with the progress subcommand run on it
// in-process.
struct DataDir {
  testing::TempDir tmp;
  fs::path file() const { return progressFile(tmp.path); }
  // Takes the words as typed: the action, then its file or backup number, then optionally --merge.
  // The action is required, because args[0] is read unchecked.
  int progress(std::vector<std::string> args) {
    Options o;
    o.dataDir = tmp.path;
    o.progressAction = args[0];
    if (args.size() > 1) o.progressFile = args[1];
    o.progressMerge = args.size() > 2 && args[2] == "--merge";
    return runProgressCommand(o);
  }
};

// The game holds the save while it runs: the progress command must say it
// could do nothing, not "imported 1 entries".
TEST(ProgressCommand, FailsWhenTheSaveCannotBeOpenedOrWritten) {
  DataDir d;
  const fs::path exported = fs::path(d.tmp.path) / "out.json";
  const fs::path good = fs::path(d.tmp.path) / "good.json";
  writeFile(good, R"({"TotalCoins": 900})");
  {
    // This open handle plays the running game. It lives to the end of the block, so each command
    // inside it finds the save held.
    auto game = SqliteStore::open(d.file());
    ASSERT_TRUE(game);
    game->setInt("TotalCoins", 50);
    for (std::vector<std::string> args : {std::vector<std::string>{"show"}, {"export", exported.string()},
                                          {"import", good.string()}, {"reset"}}) {
      ::testing::internal::CaptureStdout();
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(d.progress(args), kExitError) << args[0];
      const std::string out = ::testing::internal::GetCapturedStdout();
      const std::string err = ::testing::internal::GetCapturedStderr();
      // Nothing on standard output means no command claimed a success it did not have.
      EXPECT_EQ(out, "") << args[0];
      EXPECT_NE(err.find("cannot be opened"), std::string::npos) << err;
    }
    // A failed export must not leave an empty file behind that could be taken for a backup.
    EXPECT_FALSE(fs::exists(exported));
  }
  // The block has closed the first handle, so the save opens again. Still 50 means that neither
  // the import of 900 nor the reset got through.
  EXPECT_EQ(SqliteStore::open(d.file())->getInt("TotalCoins"), 50);

  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // /dev/full can be opened, but writes to it fail with "no space left", so the export has to
  // check the writing and not just the opening.
  EXPECT_EQ(d.progress({"export", "/dev/full"}), kExitError) << "a full disk is a failure";
  EXPECT_EQ(d.progress({"import", d.tmp.path}), kExitError) << "a folder is not a file";
  EXPECT_EQ(d.progress({"import", good.string()}), kExitOk);
  EXPECT_EQ(d.progress({"restore", "7"}), kBadArgument);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("exported"), std::string::npos) << out;
  EXPECT_NE(err.find("/dev/full"), std::string::npos) << err;
  // Of the four commands above only the import of good.json succeeded, and it replaced the 50
  // coins with 900.
  EXPECT_EQ(SqliteStore::open(d.file())->getInt("TotalCoins"), 900);
}

// Options for a short windowless run on the test's own folder. The scene is named so that the run
// does not depend on how firstScene() would choose.
Options headless(const DataDir& d, double seconds) {
  Options o;
  o.headless = true;
  o.dataDir = d.tmp.path;
  o.scene = "MainMenu";
  o.seconds = seconds;
  return o;
}

// A save damaged since the last run comes back from the newest backup, and
// the player reads on screen what happened and from when.
TEST(GameRun, ADamagedSaveIsRestoredFromItsBackupAndThePlayerTold) {
  DataDir d;
  std::string when;
  {
    // The store is closed at the end of this block, before the file is cut short below.
    auto s = SqliteStore::open(d.file());
    s->setMany({{"TotalCoins", int32_t{4200}}, {"LevelsCompleted", int32_t{6}}});
    ASSERT_EQ(s->backup(), "");
    // Kept to compare with the notice, which must name this very backup.
    when = listBackups(d.file()).at(0).when;
  }
  // SQLite files are whole pages, so losing one byte leaves the last page incomplete, which is
  // damage enough.
  fs::resize_file(d.file(), fs::file_size(d.file()) - 1);
  // The restore happens while the GameApp is built, so the notice and the coins can be checked
  // before any scene is loaded.
  GameApp app(headless(d, 1));
  const std::string notice = SaveNotice::shown(app.engine());
  EXPECT_NE(notice.find("restored the backup of " + when), std::string::npos) << notice;
  EXPECT_EQ(app.engine().store().getInt("TotalCoins"), 4200);
  EXPECT_EQ(app.runHeadless(), kExitOk);
  // The run's scene switch and exit take backups of the restored progress.
  const auto after = listBackups(d.file());
  ASSERT_FALSE(after.empty());
  const fs::path copy = fs::path(d.tmp.path) / "copy.db";
  // The check opens a copy, leaving the backup itself as the run wrote it.
  fs::copy_file(after[0].path, copy);
  // Six levels prove that the backup holds the restored progress and not a fresh, empty save.
  EXPECT_EQ(SqliteStore::open(copy)->getInt("LevelsCompleted"), 6);
}

// A disk that cannot take the writes: told once, on screen and in the log,
// and the run's exit code says so.
TEST(GameRun, ProgressThatCannotBeSavedIsToldOnceAndEndsWithItsOwnCode) {
  DataDir d;
  GameApp app(headless(d, 2));
  // Recording starts before the failing writes, so their log lines can be counted at the end.
  app.engine().events().setRecording(true);
  // Writing past the file size limit raises SIGXFSZ, which by default kills the process. Ignored,
  // it lets the write return an error, as a full disk would.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tight = old;
  // With a soft limit of 0 no regular file can be written. It is lowered only after the GameApp
  // has opened its save, and the hard limit stays, so the old value can be put back.
  tight.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  ASSERT_TRUE(app.loadFirstScene());
  app.engine().store().setString("PlayerVehicle", std::string(200, 'v'));
  // Together with the string above, 31 writes go to the store under the limit, yet one log line is
  // expected.
  for (int i = 0; i < 30; ++i) app.engine().store().setInt("TotalCoins", i);
  const std::string notice = SaveNotice::shown(app.engine());
  app.engine().run(0.5);
  // Called while the limit still holds, so the last retry fails too and the exit code becomes
  // kExitNotSaved.
  const int code = app.finish(kExitOk);
  // Put back before the checks, so a failed assertion does not leave later tests in this process
  // unable to write files.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(notice.rfind("Progress could not be saved: ", 0), 0u) << notice;
  EXPECT_EQ(code, kExitNotSaved);
  int errors = 0;
  for (const std::string& line : app.engine().events().linesOfType("log"))
    if (line.find("progress may not be saved") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 1) << "logged once";
}

}  // namespace
}  // namespace sd
