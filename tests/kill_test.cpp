// A player who pulls the plug: a child process performs one paid operation on a
// real save file and is SIGKILLed at its first write system call, then at its
// second, and so on until it gets through. After every kill the save must open
// cleanly and hold either the state before the operation or the state after it:
// nothing paid twice, nothing taken without the goods.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "app/progress_cmd.h"
#include "app/script.h"
#include "engine/registry.h"
#include "engine/store/sqlite_store.h"
#include "engine/testing/testing.h"
#include "game/frontend/main_menu_handler.h"
#include "game/play/game_manager.h"
#include "game/progress/progress.h"

namespace sd {
namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, StoreValue>;

// --- a file layer that kills the process at the Nth write -------------------

struct KillSwitch {
  // The file layer that does the real input and output. The child must look it up before it
  // registers the kill-switch layer, as kOpen hands every open on to it.
  sqlite3_vfs* base = nullptr;
  int countdown = 0;  // 0: not armed; the write that brings it to 0 kills
};

// SQLite allocates one block of szOsFile bytes for each open file and passes it round as a
// sqlite3_file*. `file` must therefore stay the first member, or the casts in real() and
// countWrite() would read the wrong bytes.
struct KillFile {
  sqlite3_file file;
  KillSwitch* sw;
  sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<KillFile*>(f)->real; }
// Runs before the call is passed on, so the write that kills never reaches the file: with a
// countdown of 3, two writes land and the third is lost. At 0 nothing is counted, which lets the
// set-up write freely.
void countWrite(sqlite3_file* f) {
  KillSwitch* sw = reinterpret_cast<KillFile*>(f)->sw;
  if (sw->countdown > 0 && --sw->countdown == 0) raise(SIGKILL);
}

// Closes only the real file. There is nothing to free, because its object lies in the same block
// as the KillFile.
int kClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int kRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int kWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  countWrite(f);
  return real(f)->pMethods->xWrite(real(f), b, n, o);
}
// Cutting a file short changes it on disk just as a write does, so it is a kill point too.
int kTruncate(sqlite3_file* f, sqlite3_int64 s) {
  countWrite(f);
  return real(f)->pMethods->xTruncate(real(f), s);
}
// Not counted: a killed process loses nothing that the system has already accepted, so a sync adds
// no new state to test.
int kSync(sqlite3_file* f, int fl) { return real(f)->pMethods->xSync(real(f), fl); }
int kFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int kLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int kUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int kCheck(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int kControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int kSector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int kDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int kShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
  return real(f)->pMethods->xShmMap(real(f), i, s, e, p);
}
int kShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void kShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int kShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int kFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int kUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// The 3 is the version of the method table: it tells SQLite that the shared memory and fetch
// entries are there. The entries are positional and must keep the order of sqlite3_io_methods. The
// forwarders need the real file's table to reach as far.
constexpr sqlite3_io_methods kMethods = {3,      kClose,  kRead,   kWrite,    kTruncate, kSync,
                                         kFileSize, kLock, kUnlock, kCheck,  kControl,  kSector,
                                         kDevice, kShmMap, kShmLock, kShmBarrier, kShmUnmap, kFetch,
                                         kUnfetch};

int kOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* sw = static_cast<KillSwitch*>(vfs->pAppData);
  auto* k = reinterpret_cast<KillFile*>(f);
  k->sw = sw;
  // The real file's object starts right behind the KillFile, in the extra room that the child adds
  // to szOsFile.
  k->real = reinterpret_cast<sqlite3_file*>(k + 1);
  // Cleared first, so that after xOpen a non-null value can only mean that the base layer set it.
  k->real->pMethods = nullptr;
  const int rc = sw->base->xOpen(sw->base, name, k->real, flags, outFlags);
  // SQLite calls xClose whenever pMethods is set, even if the open failed. Copying the real file's
  // null or non-null state keeps kClose from calling through a null table.
  f->pMethods = k->real->pMethods ? &kMethods : nullptr;
  return rc;
}

// --- the operations ---------------------------------------------------------

struct Operation {
  // Also the suffix of the test's name, so it must be unique and made of letters and digits.
  // "Import" is compared by name in the test body.
  const char* name;
  Entries before;  // the save the operation starts from
  // Runs in the child: set up, then sw.countdown = n, then the operation.
  std::function<void(const fs::path& save, KillSwitch& sw, int n)> run;
  // True when `s` is the save before or after the operation, nothing between.
  std::function<bool(const Entries& before, const Entries& s, std::string* why)> whole;
};

// A missing key counts as `def`, so a save that never stored a value reads as 0. A key that holds
// another type makes std::get throw.
int32_t intOf(const Entries& e, const std::string& k, int32_t def = 0) {
  auto it = e.find(k);
  return it == e.end() ? def : std::get<int32_t>(it->second);
}

// An engine on the real content with the save in `save`.
std::unique_ptr<testing::TestEngine> gameOn(const fs::path& save, const char* scene) {
  // The store is put in before the scene loads, so that the scene starts from the save under test.
  auto eng = std::make_unique<testing::TestEngine>();
  (*eng)->setStore(SqliteStore::open(save));
  (*eng)->scenes().loadNow(scene);
  eng->frames(2);
  return eng;
}

const Operation kOperations[] = {
    {"LevelCompletion",
     {{"TotalCoins", int32_t{100}}, {"TotalHealth", int32_t{3}}},
     [](const fs::path& save, KillSwitch& sw, int n) {
       auto eng = gameOn(save, "RunnerScene");
       GameManager* gm = (*eng)->world().findAll<GameManager>().at(0);
       // Armed only now, so that the writes of opening the save and loading the scene are not
       // counted.
       sw.countdown = n;
       gm->LevelCompleted();
       // Still armed during these nine seconds, so writes made after LevelCompleted() returns are
       // kill points as well.
       eng->run(9);
     },
     [](const Entries& b, const Entries& s, std::string* why) {
       const int32_t paid = intOf(s, "TotalCoins") - intOf(b, "TotalCoins");
       const int32_t hearts = intOf(s, "TotalHealth") - intOf(b, "TotalHealth");
       const int32_t level = intOf(s, "LevelsCompleted");
       *why = "coins +" + std::to_string(paid) + ", hearts +" + std::to_string(hearts) + ", level " +
              std::to_string(level);
       // Coins, hearts and level must move together: from 100 coins and 3 hearts, the only other
       // valid save has 1600 to 2100 coins, 8 hearts and level 1.
       return (paid == 0 && hearts == 0 && level == 0) ||
              (paid >= 1500 && paid <= 2000 && hearts == 5 && level == 1);
     }},
    {"DailyClaim",
     {{"TotalCoins", int32_t{100}}},
     [](const fs::path& save, KillSwitch& sw, int n) {
       auto eng = gameOn(save, "MainMenu");
       sw.countdown = n;
       clickAt(**eng, "Canvas/Daily/Calendar/Card/Claim");
       eng->frames(10);
     },
     [](const Entries& b, const Entries& s, std::string* why) {
       const int32_t paid = intOf(s, "TotalCoins") - intOf(b, "TotalCoins");
       const int32_t claimed = intOf(s, "LastReward");
       *why = "coins +" + std::to_string(paid) + ", claimed day " + std::to_string(claimed);
       // The time stamp counts as part of the claim: coins without it, or the stamp without coins,
       // is a state in between.
       return (paid == 0 && claimed == 0 && !s.count("LastRewardTime")) ||
              (paid == 500 && claimed == 1 && intOf(s, "Day") == 1 && s.count("LastRewardTime"));
     }},
    {"HeartToCoins",
     {{"TotalCoins", int32_t{100}}, {"TotalHealth", int32_t{3}}},
     [](const fs::path& save, KillSwitch& sw, int n) {
       auto eng = gameOn(save, "MainMenu");
       MainMenuHandler* menu = (*eng)->world().findAll<MainMenuHandler>().at(0);
       sw.countdown = n;
       Registry::call(*menu, "HeartToCoins");
     },
     [](const Entries& b, const Entries& s, std::string* why) {
       const int32_t paid = intOf(s, "TotalCoins") - intOf(b, "TotalCoins");
       const int32_t hearts = intOf(s, "TotalHealth");
       *why = "coins +" + std::to_string(paid) + ", hearts " + std::to_string(hearts);
       // All three hearts go for 300 coins, so the save holds 100 coins and 3 hearts, or 400 coins
       // and none.
       return (paid == 0 && hearts == 3) || (paid == 300 && hearts == 0);
     }},
    {"Purchase",
     {{"TotalCoins", int32_t{3000}}},
     [](const fs::path& save, KillSwitch& sw, int n) {
       auto store = SqliteStore::open(save);
       sw.countdown = n;
       progress::buy(*store, progress::unlockPlayerKey(1), 2500);
     },
     [](const Entries&, const Entries& s, std::string* why) {
       const int32_t coins = intOf(s, "TotalCoins");
       const int32_t owned = intOf(s, "UnlockPlayer1");
       *why = "coins " + std::to_string(coins) + ", owned " + std::to_string(owned);
       // 3000 less the price of 2500 leaves 500. Coins at 500 without the vehicle, or the vehicle
       // with 3000 left, fails.
       return (coins == 3000 && owned == 0) || (coins == 500 && owned == 1);
     }},
    {"Import",
     {{"TotalCoins", int32_t{100}}, {"UnlockPlayer0", int32_t{1}}, {"LevelsCompleted", int32_t{9}}},
     [](const fs::path& save, KillSwitch& sw, int n) {
       auto store = SqliteStore::open(save);
       sw.countdown = n;
       storeFromJson(*store, R"({"TotalCoins": 777, "UnlockPlayer2": 1, "PlayerVehicle": "Car02"})");
     },
     [](const Entries& b, const Entries& s, std::string* why) {
       const Entries after = {{"TotalCoins", int32_t{777}}, {"UnlockPlayer2", int32_t{1}},
                              {"PlayerVehicle", std::string("Car02")}};
       *why = std::to_string(s.size()) + " entries, coins " + std::to_string(intOf(s, "TotalCoins"));
       // An import replaces the whole save: UnlockPlayer0 and LevelsCompleted must be gone
       // afterwards, so the maps are compared entire.
       return s == b || s == after;
     }},
};

void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

class KillAtEveryWrite : public ::testing::TestWithParam<Operation> {};

TEST_P(KillAtEveryWrite, LeavesTheSaveBeforeOrAfterNeverBetween) {
  const Operation& op = GetParam();
  int kills = 0;
  // Ends at the first n the child survives. An operation of two writes is killed at n = 1 and n =
  // 2 and gets through at n = 3, which leaves kills at 2.
  for (int n = 1; n < 500; ++n) {
    // A new directory for each n, so that no round starts from what an earlier kill left behind.
    testing::TempDir dir;
    const fs::path save = fs::path(dir.path) / "progress.db";
    {
      // The braces close this store before fork(): an SQLite connection must not be carried into a
      // child process.
      auto s = SqliteStore::open(save);
      ASSERT_TRUE(s);
      std::vector<StoreEntry> seed;
      for (auto& [k, v] : op.before) seed.push_back({k, v});
      s->setMany(seed);
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillSwitch sw;
      // Must come before the registration below, which makes the new layer the default that this
      // call returns.
      sw.base = sqlite3_vfs_find(nullptr);
      sqlite3_vfs vfs = *sw.base;
      vfs.szOsFile = static_cast<int>(sizeof(KillFile)) + sw.base->szOsFile;
      vfs.zName = "kill-switch";
      vfs.pAppData = &sw;
      vfs.xOpen = kOpen;
      // The 1 makes it the default layer, so stores opened without naming one go through kOpen.
      // This happens in the child alone; the parent keeps the ordinary layer.
      sqlite3_vfs_register(&vfs, 1);
      op.run(save, sw, n);
      // Leaves without running exit handlers or the destructors of the test state copied from the
      // parent.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // Any other end, such as a crash or a failed check in the child, must not pass for a kill.
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the child failed at write " << n << " (status " << status << ")";

    std::string error;
    // Opening is part of the test: here SQLite rolls back or recovers whatever the kill left half
    // done.
    auto s = SqliteStore::open(save, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(error, "") << "after a kill at write " << n;
    Entries now;
    // Keeps only the keys the operations are judged by, since a running scene may store others.
    // Import keeps every key, as it compares whole saves.
    for (const StoreEntry& e : s->entries())
      if (op.before.count(e.key) || e.key.starts_with("TotalCoins") || e.key.starts_with("TotalHealth") ||
          e.key == "LevelsCompleted" || e.key == "LastReward" || e.key == "LastRewardTime" ||
          e.key == "Day" || e.key == "UnlockPlayer1" || std::string_view(op.name) == "Import")
        now[e.key] = e.value;
    std::string why;
    EXPECT_TRUE(op.whole(op.before, now, &why)) << "after a kill at write " << n << ": " << why;
    // Without this check an operation that did nothing would pass, because an unchanged save
    // counts as whole.
    if (!killed) {
      EXPECT_FALSE(now == op.before) << "the operation, let through, paid";
      break;
    }
    ++kills;
  }
  // With fewer than two kill points, no kill would have fallen between two writes, and the test
  // would prove little.
  EXPECT_GE(kills, 2) << "the operation writes";
  RecordProperty("kill_points", kills);
}

INSTANTIATE_TEST_SUITE_P(Operations, KillAtEveryWrite, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sd
