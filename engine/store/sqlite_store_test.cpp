// The SQLite store on disk: persistence across reopen and across a killed
// process, damaged files moved aside, files in use left alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/store/data_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace sd {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

void sql(const fs::path& file, const char* statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sd_store_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    file = dir / "progress.db";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::unique_ptr<SqliteStore> open() {
    auto s = SqliteStore::open(file, &error);
    EXPECT_TRUE(s) << error;
    return s;
  }
  // Files in the folder whose name starts with "progress.db.damaged-".
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().starts_with("progress.db.damaged-")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir;
  fs::path file;
  std::string error;
};

TEST_F(SqliteStoreTest, EntriesSurviveReopen) {
  {
    auto s = open();
    s->setInt("TotalCoins", 10);
    s->setInt("TotalCoins", 1510);
    s->setString("PlayerVehicle", "Firebrand");
    s->setInt("Gone", 3);
    s->remove("Gone");
    s->setString("Text", "");
  }
  auto s = open();
  EXPECT_EQ(error, "");
  auto all = s->entries();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(s->getInt("TotalCoins"), 1510);
  EXPECT_EQ(s->getString("PlayerVehicle"), "Firebrand");
  EXPECT_TRUE(s->has("Text"));
  EXPECT_FALSE(s->has("Gone"));

  s->clear();
  s.reset();
  EXPECT_TRUE(open()->entries().empty());
}

// A child writes 10,000 steps (one counter, plus one key per step) and reports
// each step once both writes have returned; it is killed part way. Everything it
// reported must be in the file.
TEST_F(SqliteStoreTest, SigkillLosesNoAcknowledgedWrite) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    auto s = SqliteStore::open(file, nullptr);
    if (!s) _exit(2);
    for (int32_t i = 0; i < 10000; ++i) {
      s->setInt("Counter", i);
      s->setInt("Step" + std::to_string(i), i);
      if (s->failing() || write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
    }
    _exit(0);
  }
  close(fds[1]);
  int32_t acked = -1, v = 0;
  bool killed = false;
  while (read(fds[0], &v, sizeof v) == sizeof v) {
    acked = v;
    if (!killed && acked >= 2000) {
      kill(child, SIGKILL);
      killed = true;
    }
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own with " << WEXITSTATUS(status);
  ASSERT_LT(acked, 9999);

  auto s = open();
  EXPECT_EQ(error, "");
  // The child may have written one step beyond the last it could report.
  EXPECT_GE(s->getInt("Counter", -1), acked);
  EXPECT_LE(s->getInt("Counter", -1), acked + 1);
  for (int32_t i = 0; i <= acked; ++i) {
    ASSERT_EQ(s->getInt("Step" + std::to_string(i), -1), i) << "step " << i;
  }
}

// Purchases write the new balance and the item together: a kill at any moment
// leaves a store where the coins spent match the items owned exactly.
TEST_F(SqliteStoreTest, AKillNeverSplitsAPurchase) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    auto s = SqliteStore::open(file, nullptr);
    if (!s) _exit(2);
    s->setInt("Coins", 100000);
    for (int32_t i = 0; i < 100000; ++i) {
      s->setMany({{"Coins", 100000 - (i + 1)}, {"Item" + std::to_string(i), int32_t{1}}});
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
    }
    _exit(0);
  }
  close(fds[1]);
  // Killed once it has made a few hundred purchases (however slow the machine),
  // wherever it is in the next one.
  int32_t acked = -1, v = 0;
  while (acked < 300 && read(fds[0], &v, sizeof v) == sizeof v) acked = v;
  kill(child, SIGKILL);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own with " << WEXITSTATUS(status);
  auto s = open();
  EXPECT_EQ(error, "") << "a kill is not damage";
  int owned = 0;
  for (const StoreEntry& e : s->entries()) owned += e.key.rfind("Item", 0) == 0;
  EXPECT_GT(owned, acked);
  EXPECT_EQ(s->getInt("Coins"), 100000 - owned);
}

struct Damage {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* says;  // part of the error line
  friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

class DamagedFile : public SqliteStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, IsMovedAsideWholeAndAFreshStoreStarts) {
  GetParam().make(file);
  const std::string original = readFile(file);
  const bool hadWal = fs::exists(fs::path(file.string() + "-wal"));
  const std::string originalWal = hadWal ? readFile(file.string() + "-wal") : "";

  auto s = open();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->entries().empty());
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;

  // The damaged file and its companions, moved together (opening a file in WAL
  // mode may itself have added an empty -wal beside it).
  auto aside = asideFiles();
  ASSERT_GE(aside.size(), hadWal ? 2u : 1u);
  for (const auto& p : aside) {
    EXPECT_TRUE(p == aside[0] || p == fs::path(aside[0].string() + "-wal") ||
                p == fs::path(aside[0].string() + "-shm"))
        << p;
  }
  const std::string name = aside[0].filename().string();
  // progress.db.damaged-YYYYMMDDTHHMMSSZ
  ASSERT_EQ(name.size(), std::string("progress.db.damaged-20240101T000000Z").size()) << name;
  EXPECT_EQ(name[28], 'T');
  EXPECT_EQ(name.back(), 'Z');
  EXPECT_NE(error.find(aside[0].string()), std::string::npos) << error;
  EXPECT_EQ(readFile(aside[0]), original);
  if (hadWal) {
    EXPECT_EQ(aside[1], fs::path(aside[0].string() + "-wal"));
    EXPECT_EQ(readFile(aside[1]), originalWal);
  }

  s->setInt("TotalCoins", 5);
  s.reset();
  s = open();
  EXPECT_EQ(error, "");
  EXPECT_EQ(s->getInt("TotalCoins"), 5);
  EXPECT_EQ(asideFiles().size(), aside.size());
}

void aRealStoreWith200Keys(const fs::path& file) {
  auto s = SqliteStore::open(file, nullptr);
  ASSERT_TRUE(s);
  for (int i = 0; i < 200; ++i) s->setString("Key" + std::to_string(i), std::string(100, 'x'));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedFile,
    ::testing::Values(
        Damage{"Garbage",
               [](const fs::path& f) {
                 std::string bytes;
                 for (int i = 0; i < 8192; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xff);
                 writeFile(f, bytes);
                 writeFile(f.string() + "-wal", "not a log either");
               },
               "is damaged (file is not a database)"},
        Damage{"AnotherProgramsDatabase",
               [](const fs::path& f) { sql(f, "CREATE TABLE scores(name TEXT, points INT);"); },
               "not a progress store"},
        Damage{"WrongLayout",
               [](const fs::path& f) {
                 sql(f, "CREATE TABLE store(key TEXT, value); PRAGMA user_version = 1;");
               },
               "unexpected layout"},
        Damage{"NewerSchema",
               [](const fs::path& f) {
                 sql(f,
                     "CREATE TABLE store(key TEXT PRIMARY KEY, type TEXT, value, extra);"
                     "PRAGMA user_version = 2;");
               },
               "newer version of the game (schema version 2"},
        Damage{"CorruptPage",
               [](const fs::path& f) {
                 aRealStoreWith200Keys(f);
                 std::string bytes = readFile(f);
                 ASSERT_GT(bytes.size(), 3 * 4096u);
                 for (size_t i = 4096 + 8; i < 2 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
                 writeFile(f, bytes);
               },
               "is damaged"},
        Damage{"Truncated",
               [](const fs::path& f) {
                 aRealStoreWith200Keys(f);
                 fs::resize_file(f, fs::file_size(f) / 2);
               },
               "is damaged"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, AFileInUseIsLeftAlone) {
  auto first = open();
  first->setInt("TotalCoins", 100);

  auto second = SqliteStore::open(file, &error);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_NE(error.find("will not be saved"), std::string::npos) << error;
  EXPECT_TRUE(asideFiles().empty());

  first->setInt("TotalCoins", 200);  // the owner is not disturbed
  first.reset();
  EXPECT_EQ(open()->getInt("TotalCoins"), 200);
}

TEST_F(SqliteStoreTest, NoUsableFileFallsBackToMemory) {
  writeFile(dir / "not-a-folder", "x");
  OpenedStore opened = openProgressStore(dir / "not-a-folder" / "progress.db");
  EXPECT_FALSE(opened.persistent);
  ASSERT_NE(opened.store, nullptr);
  EXPECT_NE(opened.errorLine.find("cannot open"), std::string::npos) << opened.errorLine;
  EXPECT_NE(dynamic_cast<MemoryStore*>(opened.store.get()), nullptr);
  opened.store->setString("RaceType", "Circuit");
  EXPECT_EQ(opened.store->getString("RaceType"), "Circuit");
  EXPECT_EQ(readFile(dir / "not-a-folder"), "x");
}

// Rows edited in by hand that fit no entry are skipped, not a reason to drop the file.
TEST_F(SqliteStoreTest, UnreadableRowsAreSkippedAndReported) {
  open()->setInt("TotalCoins", 42);
  sql(file,
      "INSERT INTO store VALUES('Huge', 'int', 9999999999);"
      "INSERT INTO store VALUES('Word', 'int', 'seven');");
  auto s = open();
  EXPECT_EQ(s->getInt("TotalCoins"), 42);
  EXPECT_FALSE(s->has("Huge"));
  EXPECT_NE(error.find("2 entries"), std::string::npos) << error;
  EXPECT_TRUE(asideFiles().empty());
  s->remove("Huge");
  s->setInt("Word", 7);
  s.reset();
  s = open();
  EXPECT_EQ(error, "");
  EXPECT_EQ(s->getInt("Word"), 7);
}

TEST(DataDir, FollowsXdgThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data", "/home/p", "/data/stuntdrive"},
      {nullptr, "/home/p", "/home/p/.local/share/stuntdrive"},
      {"", "/home/p", "/home/p/.local/share/stuntdrive"},
      {"relative/dir", "/home/p", "/home/p/.local/share/stuntdrive"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(null)") + " " + (c.home ? c.home : "(null)"));
    EXPECT_EQ(dataDirFrom(c.xdg, c.home), fs::path(c.expected));
  }
}

TEST_F(SqliteStoreTest, DataDirIsCreatedOrRefused) {
  EXPECT_TRUE(ensureDataDir(dir / "a" / "stuntdrive"));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "stuntdrive"));
  writeFile(dir / "file", "x");
  std::string why;
  EXPECT_FALSE(ensureDataDir(dir / "file", &why));
  EXPECT_NE(why.find("file"), std::string::npos) << why;
}

}  // namespace
}  // namespace sd

namespace sd {
namespace {

// A kill-like copy of the store's files while it is open: the main file and the
// -wal as they stand, uncheckpointed.
struct Snapshot {
  std::string main, wal;
};
Snapshot snapshot(const fs::path& file) {
  return {readFile(file), readFile(file.string() + "-wal")};
}

struct Restore {
  const char* name;
  // Damages the files of a store last seen as `s` (the store is closed).
  std::function<void(const fs::path& file, const Snapshot& s)> damage;
  const char* says;
};

class RestoreFromBackup : public SqliteStoreTest, public ::testing::WithParamInterface<Restore> {};

// An evening of play: the backup at the last scene switch holds Day 2 and 5
// levels; later writes live in the -wal only (the game was killed, say). The
// damage is found, the files are moved aside untouched, the backup comes back,
// and the store says from when.
TEST_P(RestoreFromBackup, TheNewestGoodBackupReplacesADamagedSave) {
  Snapshot snap;
  {
    auto s = open();
    s->setInt("Day", 1);
    ASSERT_EQ(s->backup(), "");  // an older one
    s->setMany({{"Day", int32_t{2}}, {"LevelsCompleted", int32_t{5}}});
    ASSERT_EQ(s->backup(), "");
    for (int i = 6; i <= 7; ++i) s->setInt("LevelsCompleted", i);
    for (int i = 0; i < 40; ++i) s->setString("Filler" + std::to_string(i), std::string(500, 'x'));
    snap = snapshot(file);
    ASSERT_GT(snap.wal.size(), 4096u);
  }
  const auto backups = listBackups(file);
  ASSERT_FALSE(backups.empty());
  GetParam().damage(file, snap);
  const std::string damagedMain = readFile(file);

  auto s = open();
  ASSERT_TRUE(s);
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_NE(error.find("restored the backup of " + backups[0].when), std::string::npos) << error;
  EXPECT_EQ(s->restoredFrom(), backups[0].when);
  EXPECT_EQ(s->getInt("Day"), 2);
  EXPECT_EQ(s->getInt("LevelsCompleted"), 5);
  auto aside = asideFiles();
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(readFile(aside[0]), damagedMain) << "the damaged file is kept byte for byte";
  // The restored store is a store like any other.
  s->setInt("Day", 3);
  s.reset();
  EXPECT_EQ(open()->getInt("Day"), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RestoreFromBackup,
    ::testing::Values(
        Restore{"MainFile",
                [](const fs::path& f, const Snapshot&) {
                  std::string bytes = readFile(f);
                  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
                  writeFile(f, bytes);
                },
                "is damaged"},
        Restore{"Wal",
                [](const fs::path& f, const Snapshot& s) {
                  // The kill-time files, with one byte of the first logged page flipped:
                  // SQLite would quietly drop everything after it.
                  writeFile(f, s.main);
                  std::string wal = s.wal;
                  wal[32 + 24 + 100] ^= 0x5a;
                  writeFile(f.string() + "-wal", wal);
                },
                "-wal journal is damaged"},
        Restore{"CutByOneByte",
                [](const fs::path& f, const Snapshot&) {
                  fs::resize_file(f, fs::file_size(f) - 1);
                },
                "cut short"}),
    [](const auto& info) { return std::string(info.param.name); });

// A kill leaves torn frames at the end of the -wal; they are not damage. The
// kernel can stop a killed writer part way through a page, so the last frame may
// have any part of its page.
TEST_F(SqliteStoreTest, AKilledSessionsJournalIsNotDamage) {
  Snapshot snap;
  {
    auto s = open();
    for (int i = 0; i < 20; ++i) s->setInt("LevelsCompleted", i);
    snap = snapshot(file);
  }
  for (size_t pageBytes : {size_t{0}, size_t{1}, size_t{1000}, size_t{4095}}) {
    SCOPED_TRACE(pageBytes);
    writeFile(file, snap.main);
    // A frame header written, and pageBytes of its page.
    std::string wal = snap.wal + snap.wal.substr(32, 24 + pageBytes);
    writeFile(file.string() + "-wal", wal);
    error.clear();
    auto s = open();
    EXPECT_EQ(error, "");
    EXPECT_EQ(s->getInt("LevelsCompleted"), 19);
    EXPECT_TRUE(asideFiles().empty());
  }
}

TEST_F(SqliteStoreTest, BackupsRollAndADamagedOneIsPassedOver) {
  auto s = open();
  s->setInt("TotalCoins", 10);
  // Three backups from three moments (renamed as if taken a second apart).
  for (int i = 0; i < 4; ++i) {
    s->setInt("TotalCoins", 10 + i);
    ASSERT_EQ(s->backup(), "");
    auto b = listBackups(file);
    fs::rename(b[0].path, file.string() + ".backup-2026122" + std::to_string(i) + "T000000Z");
  }
  s->setInt("TotalCoins", 20);
  ASSERT_EQ(s->backup(2), "");
  auto all = listBackups(file);
  ASSERT_EQ(all.size(), 2u) << "only the newest are kept";
  s.reset();
  writeFile(all[0].path, "not a database");  // the newest backup is no good
  writeFile(file, "not a database either");
  s = open();
  EXPECT_EQ(s->restoredFrom(), all[1].when);
  EXPECT_EQ(s->getInt("TotalCoins"), 13);
  // And by hand: restoreBackup puts a chosen backup back, keeping the present file.
  s->setInt("TotalCoins", 99);
  s.reset();
  EXPECT_NE(restoreBackup(file, all[0]), "") << "a damaged backup is refused";
  EXPECT_EQ(open()->getInt("TotalCoins"), 99);
  EXPECT_EQ(restoreBackup(file, all[1]), "");
  EXPECT_EQ(open()->getInt("TotalCoins"), 13);
}

// A disk that fills up: the failure is reported once, the session keeps its
// values, and the next write after room is made saves everything it missed.
TEST_F(SqliteStoreTest, AFailedWriteIsReportedOnceAndRetriedWithTheNext) {
  auto s = open();
  s->setInt("TotalCoins", 1);
  std::vector<std::string> reports;
  s->setErrorHandler([&](const std::string& line) { reports.push_back(line); });
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tight = old;
  tight.rlim_cur = 0;  // no file may grow: the -wal cannot take a frame
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  // Big enough that no frame fits in what the -wal already holds.
  const std::string big(20000, 'b');
  s->setMany({{"TotalCoins", int32_t{2}}, {"Big", big}});
  s->setInt("TotalHealth", 5);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_TRUE(s->failing());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("progress may not be saved"), std::string::npos) << reports[0];
  EXPECT_EQ(s->getInt("TotalCoins"), 2) << "the session goes on with what it wrote";

  s->setInt("LevelsCompleted", 1);
  EXPECT_FALSE(s->failing());
  s.reset();
  s = open();
  EXPECT_EQ(s->getInt("TotalCoins"), 2);
  EXPECT_EQ(s->getString("Big"), big);
  EXPECT_EQ(s->getInt("TotalHealth"), 5);
  EXPECT_EQ(s->getInt("LevelsCompleted"), 1);
}

TEST_F(SqliteStoreTest, ATransactionIsSavedAsOneWhenItEnds) {
  auto s = open();
  {
    Store::Transaction t(*s);
    s->setInt("TotalCoins", 500);
    {
      Store::Transaction inner(*s);
      s->setString("LastRewardTime", "x");
    }
    EXPECT_EQ(s->getInt("TotalCoins"), 500) << "reads see the new value at once";
  }
  s.reset();
  s = open();
  EXPECT_EQ(s->getInt("TotalCoins"), 500);
  EXPECT_EQ(s->getString("LastRewardTime"), "x");
}

}  // namespace
}  // namespace sd
