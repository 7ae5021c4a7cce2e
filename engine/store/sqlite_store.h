// The player's progress on disk: a Store kept in one SQLite file.
//
// Layout: one table `store(key TEXT PRIMARY KEY, type TEXT 'int'|'string', value)`
// and `PRAGMA user_version` = kSchemaVersion. The file is in WAL journal mode with
// synchronous=NORMAL: every write is one transaction (or part of the caller's
// Store::Transaction), so when setInt / setString / remove / clear return (or the
// outermost Transaction ends), the change has been handed to the operating system.
// A crash or SIGKILL of the game therefore loses nothing that was written; only a
// power cut or kernel crash can roll back the last few writes, and even then
// the file stays consistent (NORMAL skips the sync per commit, not the WAL's order).
//
// Reads never touch the disk: the whole table is loaded into memory at open and
// kept in step by every write.
//
// One process owns the file: the connection holds an exclusive lock for as long as
// the store is open, so a second game instance or the progress command line cannot
// write behind this one's in-memory copy: their open waits up to a second, then
// fails with "database is locked" (nothing is moved). For the same reason, close
// a store (destroy it) before opening the same file again.
//
// A file that is not ours to use (not a database, corrupt, cut short, a -wal with
// a damaged frame before saved ones, another layout, or a schema version newer
// than kSchemaVersion) is never written to: it is renamed to
// "<file>.damaged-<UTC YYYYMMDDTHHMMSSZ>" together with its -wal/-shm/-journal
// companions (a name already taken gets -1, -2, ...), and the newest backup that
// opens cleanly is restored in its place (see backup()), else a fresh store starts. A file that merely cannot be
// opened right now (locked by another process, no permission, I/O error) is left
// exactly where it is.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sd {

class SqliteStore final : public Store {
 public:
  static constexpr int kSchemaVersion = 1;

  // Opens `file`, creating it (not its folder) if absent. Never throws.
  //
  // Returns the store, or nullptr when no usable store could be made in `file`.
  // `*errorLine` (if given) is cleared, then set to one line for the log whenever
  // something went wrong: the file was moved aside as damaged (a store is still
  // returned, fresh and empty), some entries could not be read (they are skipped),
  // or the store could not be opened at all (nullptr).
  static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file,
                                           std::string* errorLine = nullptr);

  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int32_t getInt(std::string_view key, int32_t def = 0) const override;
  std::string getString(std::string_view key, std::string_view def = {}) const override;
  // A write that fails on disk (disk full, I/O error) still changes the value in
  // memory, so the session stays consistent; the failure goes to the error handler.
  void setInt(std::string_view key, int32_t value) override;
  void setString(std::string_view key, std::string_view value) override;
  bool has(std::string_view key) const override;
  void remove(std::string_view key) override;
  std::vector<StoreEntry> entries() const override;
  void clear() override;

  // Receives one line when writes start failing on disk (not again for every
  // failing write; again after a write has succeeded in between).
  using ErrorHandler = std::function<void(const std::string& line)>;
  void setErrorHandler(ErrorHandler h) { errorHandler_ = std::move(h); }
  // True while the last write did not reach the file.
  bool failing() const { return failing_; }

  // Copies the store, as it is on disk, into "<file>.backup-<UTC stamp>" with
  // SQLite's online backup (written aside, then renamed: a kill leaves no half
  // backup), and removes all but the newest `keep`. "" or one line for the log.
  std::string backup(int keep = kBackupsKept);
  static constexpr int kBackupsKept = 3;
  // When open() found the file damaged: the readable time of the backup it
  // restored, or "-" when there was none and the store starts fresh. "" when the
  // file was fine.
  const std::string& restoredFrom() const { return restoredFrom_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  SqliteStore() = default;
  struct Attempt;
  static Attempt attempt(const std::filesystem::path& file);

  void beginTransaction() override;
  void endTransaction() override;
  // Runs one prepared write inside the current transaction.
  void step(sqlite3_stmt* stmt);
  void writeRow(const std::string& key, const StoreValue& value);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  std::map<std::string, StoreValue, std::less<>> values_;
  ErrorHandler errorHandler_;
  bool failing_ = false;
  int depth_ = 0;          // nesting of open Transactions
  bool inTx_ = false;      // BEGIN succeeded for the outermost one
  bool txFailed_ = false;  // a statement of the current transaction failed
  bool resync_ = false;    // the file missed writes: rewrite it from memory next time
  std::string txMessage_;
  std::string restoredFrom_;
};

struct StoreBackup {
  std::filesystem::path path;
  std::string stamp;  // UTC, "20261225T011500Z"
  std::string when;   // "2026-12-25 01:15 UTC"
};
// The backups of the store in `file`, newest first.
std::vector<StoreBackup> listBackups(const std::filesystem::path& file);
// Makes `b` the store in `file` (which must not be open): the backup is checked
// first, the present file is moved aside as a damaged one would be. "" or why not.
std::string restoreBackup(const std::filesystem::path& file, const StoreBackup& b);

// What the game calls at start: the progress store in `file`, or, when no file can
// be used, an in-memory store so that play goes on without saving. `onWriteError`
// becomes the SQLite store's error handler (pass the engine's error log). Never throws.
struct OpenedStore {
  std::unique_ptr<Store> store;  // never null
  bool persistent = false;       // false: the in-memory fallback
  std::string errorLine;         // empty, or one line for the log
};
OpenedStore openProgressStore(const std::filesystem::path& file,
                              SqliteStore::ErrorHandler onWriteError = {});

}  // namespace sd
