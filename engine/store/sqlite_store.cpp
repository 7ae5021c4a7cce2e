#include "engine/store/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <exception>
#include <limits>
#include <system_error>

#include "engine/store/memory_store.h"

namespace sd {
namespace fs = std::filesystem;

namespace {

constexpr const char* kIntType = "int";
constexpr const char* kStringType = "string";

constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE store("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type TEXT NOT NULL CHECK (type IN ('int', 'string')),"
    "  value NOT NULL"  // no declared type: integers stay integers, text stays text
    ") WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(SqliteStore::kSchemaVersion == 1, "kCreateSchema writes version 1");

enum class Outcome {
  Ok,
  Damaged,      // not ours to use: move aside and start fresh
  Newer,        // ours, but from a later schema: also moved aside, never overwritten
  Unavailable,  // cannot be opened now (locked, permissions, I/O): leave it alone
};

std::string sqliteMessage(sqlite3* db, int rc) {
  if (db && sqlite3_errcode(db) == rc) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// Damage is what the bytes say, not what the system says: a busy or unreadable
// file is not moved, or a second game instance would push the first one's file aside.
Outcome classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return Outcome::Damaged;
    default:
      return Outcome::Unavailable;
  }
}

struct Statement {
  sqlite3_stmt* st = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(st); }
};

// The log takes one line: newlines (SQLite's check reports span several) become
// "; ", other control characters spaces, and a long report is cut short.
std::string oneLine(std::string_view text, size_t maxLength = 400) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "; ";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += ' ';
    } else {
      out += c;
    }
  }
  if (out.size() > maxLength) out = out.substr(0, maxLength - 3) + "...";
  return out;
}

// First column of the first row of `sql` as text ("" when no row).
int queryText(sqlite3* db, const char* sql, std::string* out) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s.st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(s.st);
  out->clear();
  if (rc == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(s.st, 0);
    if (text) out->assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s.st, 0));
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int queryInt(sqlite3* db, const char* sql, int64_t* out) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s.st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(s.st);
  *out = 0;
  if (rc == SQLITE_ROW) {
    *out = sqlite3_column_int64(s.st, 0);
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Renames `file` and its companions to a name that does not exist yet. A damaged
// file stays whole and untouched under the new name; nothing is ever overwritten.
// Returns the new path of `file`, or an empty path with `*error` set.
fs::path moveAside(const fs::path& file, std::string* error) {
  const fs::path base = withSuffix(file, ".damaged-" + utcStamp());
  auto taken = [](const fs::path& p) {
    if (present(p)) return true;
    for (const char* c : kCompanions)
      if (present(withSuffix(p, c))) return true;
    return false;
  };
  fs::path aside = base;
  for (int n = 1; taken(aside); ++n) {
    std::string suffix = "-";  // not `"-" + to_string(n)`: GCC 12 -O2 warns falsely on it
    suffix += std::to_string(n);
    aside = withSuffix(base, suffix);
  }

  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    *error = ec.message();
    return {};
  }
  std::vector<const char*> moved;
  for (const char* c : kCompanions) {
    if (!present(withSuffix(file, c))) continue;
    fs::rename(withSuffix(file, c), withSuffix(aside, c), ec);
    if (ec) {
      // A journal left behind would be replayed into the fresh file: put the set
      // back together under the original name rather than split it.
      *error = ec.message();
      std::error_code ignored;
      for (const char* m : moved) fs::rename(withSuffix(aside, m), withSuffix(file, m), ignored);
      fs::rename(aside, file, ignored);
      return {};
    }
    moved.push_back(c);
  }
  return aside;
}

uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool readAll(const fs::path& p, std::string* out, size_t limit) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out->assign(limit, '\0');
  in.read(out->data(), static_cast<std::streamsize>(limit));
  out->resize(static_cast<size_t>(in.gcount()));
  return true;
}

// The write-ahead log's running checksum over `n` bytes (a multiple of 8).
void walChecksum(bool bigEndian, const unsigned char* p, size_t n, uint32_t& s1, uint32_t& s2) {
  for (size_t i = 0; i + 8 <= n; i += 8) {
    uint32_t x0, x1;
    if (bigEndian) {
      x0 = be32(p + i);
      x1 = be32(p + i + 4);
    } else {
      std::memcpy(&x0, p + i, 4);
      std::memcpy(&x1, p + i + 4, 4);
    }
    s1 += x0 + s2;
    s2 += x1 + s1;
  }
}

// Damage SQLite itself would pass over in silence, losing progress: a main file
// cut short, and a -wal whose saved transactions are interrupted by a bad frame
// (SQLite keeps only what precedes it). A torn last frame, as a kill leaves it,
// is not damage. "" when the files look whole.
std::string silentDamage(const fs::path& file) {
  std::string bytes;
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  const bool database = !ec && size >= 100 && readAll(file, &bytes, 100) && bytes.size() == 100 &&
                    bytes.compare(0, 16, std::string("SQLite format 3\0", 16)) == 0;
  // Not a database at all: SQLite says so itself.
  if (!ec && size > 0 && !database) return "";
  if (database) {
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t pageSize = (uint32_t{h[16]} << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize >= 512 && size % pageSize != 0)
      return "the file is cut short (" + std::to_string(size) + " bytes, not whole pages)";
    const uint32_t pages = be32(h + 28);
    if (pageSize >= 512 && be32(h + 24) == be32(h + 92) && uint64_t{pages} * pageSize > size)
      return "the file is cut short (" + std::to_string(size) + " bytes of " +
             std::to_string(uint64_t{pages} * pageSize) + ")";
  }

  const fs::path wal = withSuffix(file, "-wal");
  const auto walSize = fs::file_size(wal, ec);
  if (ec || walSize == 0) return "";
  constexpr size_t kMaxWal = 64u << 20;
  if (!readAll(wal, &bytes, kMaxWal)) return "";
  const auto* w = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 32) return "its -wal journal is cut short";
  const uint32_t magic = be32(w);
  if (magic != 0x377f0682 && magic != 0x377f0683) return "its -wal journal has no valid header";
  const bool bigEndian = magic & 1;
  uint32_t s1 = 0, s2 = 0;
  walChecksum(bigEndian, w, 24, s1, s2);
  if (s1 != be32(w + 24) || s2 != be32(w + 28)) return "its -wal journal has a damaged header";
  const uint32_t pageSize = be32(w + 8);
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
    return "its -wal journal has a damaged header";
  const uint32_t salt1 = be32(w + 16), salt2 = be32(w + 20);
  const size_t frame = 24 + size_t{pageSize};
  auto ours = [&](size_t off) { return be32(w + off + 8) == salt1 && be32(w + off + 12) == salt2; };
  for (size_t off = 32; off + 24 <= bytes.size(); off += frame) {
    if (!ours(off)) return "";  // the end of this generation of the log
    // A kill can stop the journal's last write anywhere, even part way through a
    // page: a frame without all of its page is a torn tail, never saved.
    if (off + frame > bytes.size()) return "";
    walChecksum(bigEndian, w + off, 8, s1, s2);
    walChecksum(bigEndian, w + off + 24, pageSize, s1, s2);
    if (s1 == be32(w + off + 16) && s2 == be32(w + off + 20)) continue;
    // A bad frame: damage if a saved transaction follows it, else a torn tail.
    for (size_t later = off + frame; later + frame <= bytes.size(); later += frame)
      if (ours(later) && be32(w + later + 4) != 0)
        return "its -wal journal is damaged (frame " + std::to_string((off - 32) / frame) + ")";
    return "";
  }
  return "";
}

constexpr const char* kBackupInfix = ".backup-";

// "20261225T011500Z" as "2026-12-25 01:15 UTC".
std::string readableStamp(const std::string& stamp) {
  if (stamp.size() < 16) return stamp;
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
         stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + " UTC";
}

}  // namespace

std::vector<StoreBackup> listBackups(const fs::path& file) {
  std::vector<StoreBackup> out;
  std::error_code ec;
  const std::string prefix = file.filename().string() + kBackupInfix;
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
    const std::string stamp = name.substr(prefix.size());
    if (stamp.size() < 16 || stamp.find('.') != std::string::npos) continue;  // not a .part file
    out.push_back({it->path(), stamp, readableStamp(stamp)});
  }
  std::sort(out.begin(), out.end(),
            [](const StoreBackup& a, const StoreBackup& b) { return a.stamp > b.stamp; });
  return out;
}

struct SqliteStore::Attempt {
  Outcome outcome = Outcome::Unavailable;
  std::string reason;
  std::unique_ptr<SqliteStore> store;
  int skipped = 0;
};

SqliteStore::Attempt SqliteStore::attempt(const fs::path& file) {
  auto store = std::unique_ptr<SqliteStore>(new SqliteStore());
  store->file_ = file;
  auto fail = [](Outcome o, std::string reason) {
    Attempt out;
    out.outcome = o;
    out.reason = std::move(reason);
    return out;
  };
  auto failRc = [&](int rc) { return fail(classify(rc), sqliteMessage(store->db_, rc)); };

  int rc =
      sqlite3_open_v2(file.c_str(), &store->db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return fail(Outcome::Unavailable, sqliteMessage(store->db_, rc));
  sqlite3* db = store->db_;
  // Until the file is known to be ours, closing must not checkpoint a WAL into it.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, 1000);
  // Exclusive: the lock is taken by the first read below and held until close.
  rc = sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return failRc(rc);

  // Everything up to useWal only reads: a file that turns out not to be ours
  // leaves this function byte for byte as it came.
  int64_t version = 0;
  rc = queryInt(db, "PRAGMA user_version", &version);
  if (rc != SQLITE_OK) return failRc(rc);
  if (version > kSchemaVersion) {
    return fail(Outcome::Newer, "schema version " + std::to_string(version) +
                                    ", this game reads up to " + std::to_string(kSchemaVersion));
  }
  if (version < 0) return fail(Outcome::Damaged, "schema version " + std::to_string(version));

  auto useWal = [&]() {
    std::string mode;
    int r = queryText(db, "PRAGMA journal_mode = WAL", &mode);
    if (r != SQLITE_OK) return r;
    if (mode != "wal") return SQLITE_CANTOPEN;
    return sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  };

  if (version == 0) {
    int64_t objects = 0;
    rc = queryInt(db, "SELECT count(*) FROM sqlite_schema", &objects);
    if (rc != SQLITE_OK) return failRc(rc);
    if (objects > 0) return fail(Outcome::Damaged, "not a progress store: unknown tables");
    // A new or empty file: nothing to protect, make it ours.
    if ((rc = useWal()) != SQLITE_OK) return failRc(rc);
    rc = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Attempt out = failRc(rc);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return out;
    }
  } else {
    std::string check;
    rc = queryText(db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return failRc(rc);
    if (check != "ok") return fail(Outcome::Damaged, "integrity check: " + oneLine(check, 200));
  }

  // A version-1 file whose table does not have our layout fails to prepare these.
  auto layoutFail = [&](int r) {
    if ((r & 0xff) == SQLITE_ERROR)
      return fail(Outcome::Damaged, "unexpected layout: " + sqliteMessage(db, r));
    return failRc(r);
  };
  auto prepare = [&](const char* sqlText, sqlite3_stmt** st) {
    return sqlite3_prepare_v3(db, sqlText, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
  };
  Statement all;
  rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM store", -1, &all.st, nullptr);
  if (rc != SQLITE_OK) return layoutFail(rc);
  rc = prepare(
      "INSERT INTO store(key, type, value) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
      &store->upsert_);
  if (rc != SQLITE_OK) return layoutFail(rc);
  rc = prepare("DELETE FROM store WHERE key = ?1", &store->delete_);
  if (rc != SQLITE_OK) return layoutFail(rc);
  rc = prepare("DELETE FROM store", &store->clear_);
  if (rc != SQLITE_OK) return layoutFail(rc);

  int skipped = 0;  // rows that fit no int or string entry (edited in by hand)
  while ((rc = sqlite3_step(all.st)) == SQLITE_ROW) {
    const auto* k = sqlite3_column_text(all.st, 0);
    const auto* t = sqlite3_column_text(all.st, 1);
    if (!k || !t) {
      ++skipped;
      continue;
    }
    std::string key(reinterpret_cast<const char*>(k), sqlite3_column_bytes(all.st, 0));
    std::string_view type(reinterpret_cast<const char*>(t), sqlite3_column_bytes(all.st, 1));
    const int valueType = sqlite3_column_type(all.st, 2);
    if (type == kIntType && valueType == SQLITE_INTEGER) {
      int64_t v = sqlite3_column_int64(all.st, 2);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        ++skipped;
        continue;
      }
      store->values_.insert_or_assign(std::move(key), StoreValue(static_cast<int32_t>(v)));
    } else if (type == kStringType && valueType != SQLITE_NULL) {
      const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(all.st, 2));
      std::string text = v ? std::string(v, sqlite3_column_bytes(all.st, 2)) : std::string();
      store->values_.insert_or_assign(std::move(key), StoreValue(std::move(text)));
    } else {
      ++skipped;
    }
  }
  if (rc != SQLITE_DONE) return failRc(rc);
  sqlite3_finalize(all.st);
  all.st = nullptr;
  if (version != 0 && (rc = useWal()) != SQLITE_OK) return failRc(rc);

  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  Attempt ok;
  ok.outcome = Outcome::Ok;
  ok.store = std::move(store);
  ok.skipped = skipped;
  return ok;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& file, std::string* errorLine) {
  std::string line;
  std::unique_ptr<SqliteStore> result;
  const std::string name = file.string();
  const std::string noSave = "; progress will not be saved this session";
  try {
    Attempt first;
    if (std::string damage = present(file) ? silentDamage(file) : ""; !damage.empty()) {
      first.outcome = Outcome::Damaged;
      first.reason = damage;
    } else {
      first = attempt(file);
    }
    if (first.outcome == Outcome::Ok) {
      result = std::move(first.store);
      if (first.skipped > 0) {
        line = "progress store: " + std::to_string(first.skipped) + " entries of " + name +
               " could not be read and are ignored";
      }
    } else if (first.outcome == Outcome::Unavailable) {
      line = "progress store: cannot open " + name + " (" + first.reason + ")" + noSave;
    } else {
      first.store.reset();  // close before renaming
      const std::string what = first.outcome == Outcome::Newer
                                   ? " was written by a newer version of the game ("
                                   : " is damaged (";
      line = "progress store: " + name + what + first.reason + ")";
      std::string moveError;
      fs::path aside = moveAside(file, &moveError);
      if (aside.empty()) {
        line += " and could not be moved aside (" + moveError + ")" + noSave;
      } else {
        line += "; moved aside to " + aside.string();
        // The newest backup that opens cleanly takes its place.
        std::string restored;
        for (const StoreBackup& b : listBackups(file)) {
          std::error_code ec;
          fs::copy_file(b.path, file, fs::copy_options::overwrite_existing, ec);
          if (ec) continue;
          if (silentDamage(file).empty()) {
            Attempt fromBackup = attempt(file);
            if (fromBackup.outcome == Outcome::Ok) {
              result = std::move(fromBackup.store);
              restored = b.when;
              break;
            }
          }
          for (const char* c : {"", "-wal", "-shm", "-journal"}) fs::remove(withSuffix(file, c), ec);
        }
        if (result) {
          line += "; restored the backup of " + restored;
          result->restoredFrom_ = restored;
        } else {
          Attempt fresh = attempt(file);
          if (fresh.outcome == Outcome::Ok) {
            result = std::move(fresh.store);
            result->restoredFrom_ = "-";
            line += "; no backup to restore, starting fresh";
          } else {
            line += "; a fresh store could not be created (" + fresh.reason + ")" + noSave;
          }
        }
      }
    }
  } catch (const std::exception& e) {
    result.reset();
    line = "progress store: cannot open " + name + " (" + e.what() + ")" + noSave;
  } catch (...) {
    result.reset();
    line = "progress store: cannot open " + name + noSave;
  }
  if (errorLine) *errorLine = oneLine(line, 4096);
  return result;
}

SqliteStore::~SqliteStore() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
  sqlite3_finalize(clear_);
  if (db_) sqlite3_close(db_);
}

std::string SqliteStore::backup(int keep) {
  const std::string stamp = utcStamp();
  const fs::path target = withSuffix(file_, kBackupInfix + stamp);
  const fs::path part = withSuffix(target, ".part");
  std::error_code ec;
  fs::remove(part, ec);
  sqlite3* dest = nullptr;
  int rc = sqlite3_open_v2(part.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string error;
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", db_, "main");
    if (b) {
      rc = sqlite3_backup_step(b, -1);
      sqlite3_backup_finish(b);
      if (rc != SQLITE_DONE) error = sqlite3_errstr(rc);
    } else {
      error = sqlite3_errmsg(dest);
    }
    // A backup is one plain file, whole on its own.
    if (error.empty() &&
        sqlite3_exec(dest, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
      error = sqlite3_errmsg(dest);
  } else {
    error = sqlite3_errstr(rc);
  }
  if (dest && sqlite3_close(dest) != SQLITE_OK && error.empty()) error = "cannot close the copy";
  if (error.empty()) {
    fs::rename(part, target, ec);
    if (ec) error = ec.message();
  }
  if (!error.empty()) {
    fs::remove(part, ec);
    return "progress store: backup to " + target.string() + " failed (" + error + ")";
  }
  std::vector<StoreBackup> all = listBackups(file_);
  for (size_t i = static_cast<size_t>(std::max(keep, 1)); i < all.size(); ++i) fs::remove(all[i].path, ec);
  return "";
}

std::string restoreBackup(const fs::path& file, const StoreBackup& b) {
  std::error_code ec;
  if (!fs::is_regular_file(b.path, ec)) return b.path.string() + " is gone";
  {
    // The backup must be a store this game can open, or nothing is replaced.
    const fs::path check = withSuffix(file, ".restore-check");
    fs::copy_file(b.path, check, fs::copy_options::overwrite_existing, ec);
    if (ec) return ec.message();
    std::string line;
    std::unique_ptr<SqliteStore> s = SqliteStore::open(check, &line);
    const bool ok = s && line.empty();
    s.reset();
    for (const char* c : {"", "-wal", "-shm", "-journal"}) fs::remove(withSuffix(check, c), ec);
    for (const StoreBackup& d : listBackups(check)) fs::remove(d.path, ec);
    if (!ok) return b.path.string() + " is not a usable backup" + (line.empty() ? "" : " (" + line + ")");
  }
  // The present file is kept, as a damaged one would be, then the backup copied in.
  std::string moveError;
  if (present(file) && moveAside(file, &moveError).empty()) return moveError;
  fs::copy_file(b.path, file, fs::copy_options::overwrite_existing, ec);
  return ec ? ec.message() : "";
}

int32_t SqliteStore::getInt(std::string_view key, int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const auto* v = std::get_if<int32_t>(&it->second);
  return v ? *v : def;
}

std::string SqliteStore::getString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(def);
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(def);
}

bool SqliteStore::has(std::string_view key) const {
  return values_.find(key) != values_.end();
}

// Writes go to the file inside a transaction of their own, or of the caller's
// Store::Transaction. A failed statement dooms the whole transaction (it is rolled
// back, so the file keeps all or none of it); memory keeps the new values, and the
// next transaction first rewrites the table from memory, which retries everything
// that did not reach the file.
void SqliteStore::beginTransaction() {
  if (depth_++ > 0) return;
  txFailed_ = false;
  txMessage_.clear();
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  inTx_ = rc == SQLITE_OK;
  if (!inTx_) {
    txFailed_ = true;
    txMessage_ = sqliteMessage(db_, rc);
    return;
  }
  if (resync_) {
    step(clear_);
    for (const auto& [key, value] : values_) writeRow(key, value);
  }
}

void SqliteStore::endTransaction() {
  if (depth_ == 0 || --depth_ > 0) return;
  if (inTx_) {
    if (!txFailed_) {
      int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) {
        txFailed_ = true;
        txMessage_ = sqliteMessage(db_, rc);
      }
    }
    if (txFailed_ && !sqlite3_get_autocommit(db_))
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTx_ = false;
  }
  if (!txFailed_) {
    resync_ = false;
    failing_ = false;
    return;
  }
  resync_ = true;
  if (!failing_ && errorHandler_) {
    errorHandler_("progress store: a write in " + file_.string() + " failed (" + txMessage_ +
                  "); progress may not be saved");
  }
  failing_ = true;
}

void SqliteStore::step(sqlite3_stmt* stmt) {
  if (txFailed_) {
    sqlite3_clear_bindings(stmt);
    return;  // the transaction is lost already; the retry rewrites everything
  }
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) {
    txFailed_ = true;
    txMessage_ = sqliteMessage(db_, rc);
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
}

void SqliteStore::writeRow(const std::string& key, const StoreValue& value) {
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (const auto* i = std::get_if<int32_t>(&value)) {
    sqlite3_bind_text(upsert_, 2, kIntType, -1, SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 3, *i);
  } else {
    const std::string& text = std::get<std::string>(value);
    sqlite3_bind_text(upsert_, 2, kStringType, -1, SQLITE_STATIC);
    sqlite3_bind_text(upsert_, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  step(upsert_);
}

void SqliteStore::setInt(std::string_view key, int32_t value) {
  auto [it, inserted] = values_.insert_or_assign(std::string(key), StoreValue(value));
  {
    Transaction t(*this);
    writeRow(it->first, it->second);
  }
  notifyWrite(it->first, it->second);
}

void SqliteStore::setString(std::string_view key, std::string_view value) {
  auto [it, inserted] = values_.insert_or_assign(std::string(key), StoreValue(std::string(value)));
  {
    Transaction t(*this);
    writeRow(it->first, it->second);
  }
  notifyWrite(it->first, it->second);
}

void SqliteStore::remove(std::string_view key) {
  // The file is asked even when memory has no such key: a row that could not be
  // read at open is not in memory but still goes.
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  Transaction t(*this);
  sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  step(delete_);
}

std::vector<StoreEntry> SqliteStore::entries() const {
  std::vector<StoreEntry> out;
  out.reserve(values_.size());
  for (const auto& [k, v] : values_) out.push_back({k, v});
  return out;
}

void SqliteStore::clear() {
  values_.clear();
  Transaction t(*this);
  step(clear_);
}

OpenedStore openProgressStore(const fs::path& file, SqliteStore::ErrorHandler onWriteError) {
  OpenedStore out;
  auto store = SqliteStore::open(file, &out.errorLine);
  if (store) {
    store->setErrorHandler(std::move(onWriteError));
    out.store = std::move(store);
    out.persistent = true;
  } else {
    out.store = std::make_unique<MemoryStore>();
  }
  return out;
}

}  // namespace sd
