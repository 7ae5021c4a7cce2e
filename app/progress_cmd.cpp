/*
 * Opens the player's store and moves its entries to and from JSON. Play falls back to a store in
 * memory when the SQLite one cannot be opened, while the subcommand stops with an error. An import
 * is checked as a whole before the store is touched: each value goes through readEntry, and the
 * transaction starts only when no problem was found. runProgressCommand opens the store before it
 * looks at the action, and each action returns its own exit code.
 */
#include "app/progress_cmd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "engine/store/data_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "engine/value.h"
#include "game/progress/save_keys.h"

namespace sd {

// An empty `dir` is the sign that no folder can be used, whichever branch chose it, and `usedDir`,
// which may be null, then receives an empty path. When only the SQLite store fails to open,
// `usedDir` still names the folder although play runs in memory.
std::unique_ptr<Store> openPlayerStore(const std::string& dataDir, std::filesystem::path* usedDir,
                                       std::vector<std::string>& errors) {
  std::string err;
  std::filesystem::path dir;
  if (dataDir.empty()) {
    dir = defaultDataDir(&err);
  } else {
    dir = dataDir;
    if (!ensureDataDir(dir, &err)) dir.clear();
  }
  if (usedDir) *usedDir = dir;
  if (dir.empty()) {
    errors.push_back(err + "; progress will not be saved this time");
    return std::make_unique<MemoryStore>();
  }
  std::string line;
  auto store = SqliteStore::open(progressFile(dir), &line);
  // The message and the store are tested separately, so a notice that comes with a usable store is
  // still passed on.
  if (!line.empty()) errors.push_back(line);
  if (!store) {
    errors.push_back("progress will not be saved this time");
    return std::make_unique<MemoryStore>();
  }
  return store;
}

std::string storeToJson(const Store& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const StoreEntry& e : s.entries()) {
    if (auto* i = std::get_if<int32_t>(&e.value))
      j[e.key] = *i;
    else
      j[e.key] = std::get<std::string>(e.value);
  }
  return j.dump(2);
}

namespace {

std::string shortNumber(const nlohmann::json& j) {
  std::string text = j.dump();
  if (text.size() > 24) text = text.substr(0, 21) + "...";
  return text;
}

// One entry of an import file as the store value it would become, or a reason.
std::string readEntry(const std::string& key, const nlohmann::json& v, StoreValue* out) {
  using Kind = nlohmann::json::value_t;
  // The parser gives plain digits the unsigned kind and digits after a minus the signed one. Each
  // range test runs on the 64-bit value before the cast, so 2147483647 is taken and 2147483648 is
  // refused instead of wrapping to a negative number.
  switch (v.type()) {
    case Kind::string:
      *out = v.get<std::string>();
      break;
    case Kind::number_unsigned: {
      const uint64_t u = v.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return shortNumber(v) + " is outside the 32-bit range";
      *out = static_cast<int32_t>(u);
      break;
    }
    case Kind::number_integer: {
      const int64_t i = v.get<int64_t>();
      if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        return shortNumber(v) + " is outside the 32-bit range";
      *out = static_cast<int32_t>(i);
      break;
    }
    // No float is taken, not even 3.0. Integers too large for 64 bits end here too, because the
    // parser stores them as floats.
    case Kind::number_float:
      return shortNumber(v) + " is not a whole number";
    default:
      return "values are integers or strings, not " + std::string(v.type_name());
  }
  // `*out` is already set at this point even if the key or value is refused, so the caller has to
  // go by the returned text: empty means accepted.
  return progress::checkSaveEntry(key, *out);
}

// Makes a key from the import file fit for a message: 61 bytes or more are cut to 57 plus "...",
// and control characters become '?', so a newline or escape code cannot disturb the terminal.
// Without the unsigned cast, UTF-8 bytes could count as negative and be replaced as well.
std::string quotedKey(const std::string& key) {
  std::string k = key.size() > 60 ? key.substr(0, 57) + "..." : key;
  for (char& c : k)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return "'" + k + "'";
}

}  // namespace

size_t storeFromJson(Store& s, const std::string& text, ImportMode mode) {
  if (text.size() > kMaxImportBytes)
    throw std::runtime_error("larger than " + std::to_string(kMaxImportBytes / 1024) +
                             " KiB; a saved game is a few hundred bytes");
  nlohmann::json j;
  try {
    // The parser calls this as it goes, so deep nesting stops the parse early. The exception is
    // not a json::exception, so it passes the catch below and keeps its own wording; returning
    // true keeps the value.
    auto limit = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      if (depth > kMaxJsonDepth)
        throw std::runtime_error("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
      return true;
    };
    j = nlohmann::json::parse(text, limit);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("not JSON: ") + e.what());
  }
  if (!j.is_object()) throw std::runtime_error("expected a JSON object of keys");
  std::vector<StoreEntry> entries;
  std::vector<std::string> problems;
  // The loop goes on after a bad entry so that one message can name several, up to five. With
  // seven problems it ends in "; and 2 more".
  for (auto it = j.begin(); it != j.end(); ++it) {
    StoreValue v;
    std::string why = readEntry(it.key(), *it, &v);
    if (!why.empty()) {
      problems.push_back("key " + quotedKey(it.key()) + ": " + why);
      continue;
    }
    entries.push_back({it.key(), std::move(v)});
  }
  if (!problems.empty()) {
    std::string msg;
    const size_t shown = std::min<size_t>(problems.size(), 5);
    for (size_t i = 0; i < shown; ++i) msg += (i ? "; " : "") + problems[i];
    if (problems.size() > shown)
      msg += "; and " + std::to_string(problems.size() - shown) + " more";
    throw std::runtime_error(msg);
  }
  // All of it or none: the old entries go in the same transaction as the new.
  Store::Transaction t(s);
  // Merge leaves keys that the text does not mention as they are. With Replace, an empty object
  // `{}` is valid and empties the store.
  if (mode == ImportMode::Replace) s.clear();
  for (const StoreEntry& e : entries) {
    if (auto* i = std::get_if<int32_t>(&e.value))
      s.setInt(e.key, *i);
    else
      s.setString(e.key, std::get<std::string>(e.value));
  }
  return entries.size();
}

namespace {

int fail(const std::string& line) {
  std::fprintf(stderr, "stuntdrive: %s\n", line.c_str());
  return 1;
}

// Writes `text` to `path`: a regular file through a temporary one renamed into
// place (a failed export leaves no half file), anything else (a pipe, a device)
// directly. Every step is checked: a full disk is an error, not an empty file.
std::string writeWhole(const std::filesystem::path& path, const std::string& text) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool special = fs::exists(path, ec) && !fs::is_regular_file(path, ec);
  // The temporary file sits beside the target, "save.json.part" for "save.json", because rename
  // cannot cross file systems. A path that does not exist yet takes this way too.
  const fs::path target = special ? path : fs::path(path.string() + ".part");
  FILE* f = std::fopen(target.c_str(), "wb");
  if (!f) return std::strerror(errno);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fwrite may only fill the buffer, so a full disk can first show up here or in fclose. Both
  // calls stand left of `&&` and so run even after a failure.
  ok = std::fflush(f) == 0 && ok;
  int err = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    // A special target is the pipe or device itself, so it must not be removed.
    if (!special) fs::remove(target, ec);
    return std::strerror(err ? err : EIO);
  }
  if (!special) {
    fs::rename(target, path, ec);
    if (ec) {
      fs::remove(target, ec);
      return ec.message();
    }
  }
  return "";
}

}  // namespace

// Relies on parseOptions having checked the action: whatever matches no branch falls through to
// the reset at the end, which clears the store. A new action therefore needs a branch of its own
// above that.
int runProgressCommand(const Options& o) {
  std::string err;
  std::filesystem::path dir;
  if (o.dataDir.empty()) {
    dir = defaultDataDir(&err);
  } else {
    dir = o.dataDir;
    if (!ensureDataDir(dir, &err)) dir.clear();
  }
  if (dir.empty()) return fail(err);
  const std::filesystem::path file = progressFile(dir);
  std::string line;
  std::unique_ptr<SqliteStore> store = SqliteStore::open(file, &line);
  if (!line.empty()) std::fprintf(stderr, "stuntdrive: %s\n", line.c_str());
  // A store that cannot be opened (the game is running, no permission) is an
  // error for every action: nothing is shown, exported, imported or cleared.
  if (!store) return fail("the saved progress in " + file.string() + " cannot be opened");
  // The writes themselves report nothing here, so this asks the store afterwards, once the change
  // is complete, and decides between success and exit code 1.
  auto saved = [&](const char* what) {
    if (!store->failing()) return true;
    std::fprintf(stderr, "stuntdrive: %s: the change could not be saved in %s\n", what,
                 file.c_str());
    return false;
  };

  if (o.progressAction == "restore") {
    const std::vector<StoreBackup> all = listBackups(file);
    if (o.progressFile.empty()) {
      if (all.empty()) std::printf("no backups of %s\n", file.c_str());
      for (size_t i = 0; i < all.size(); ++i)
        std::printf("%zu  %s  %s\n", i + 1, all[i].when.c_str(), all[i].path.c_str());
      return 0;
    }
    char* end = nullptr;
    const long n = std::strtol(o.progressFile.c_str(), &end, 10);
    // "2x" leaves `end` on the x, "abc" gives 0, and a number too big for a long comes back as
    // LONG_MAX, above the count. Numbers start at 1 as in the listing, so 1 picks `all[0]`.
    if (*end != '\0' || n < 1 || static_cast<size_t>(n) > all.size()) {
      std::fprintf(stderr, "stuntdrive: progress restore %s: there are %zu backups%s\n",
                   o.progressFile.c_str(), all.size(),
                   all.empty() ? "" : (" (1 to " + std::to_string(all.size()) + ")").c_str());
      return kBadArgument;
    }
    store.reset();  // the file is replaced underneath: close it first
    // `store` is null from here on, so this branch has to return without calling `saved`, which
    // reads through it.
    if (std::string why = restoreBackup(file, all[static_cast<size_t>(n - 1)]); !why.empty())
      return fail("cannot restore " + all[static_cast<size_t>(n - 1)].path.string() + " (" + why + ")");
    std::printf("restored the backup of %s into %s\n", all[static_cast<size_t>(n - 1)].when.c_str(),
                file.c_str());
    return 0;
  }
  if (o.progressAction == "show") {
    std::printf("%s\n", storeToJson(*store).c_str());
    return 0;
  }
  if (o.progressAction == "export") {
    if (std::string why = writeWhole(o.progressFile, storeToJson(*store) + "\n"); !why.empty())
      return fail("cannot write " + o.progressFile + " (" + why + ")");
    std::printf("exported %zu entries to %s\n", store->entries().size(), o.progressFile.c_str());
    return 0;
  }
  if (o.progressAction == "import") {
    std::error_code ec;
    if (std::filesystem::is_directory(o.progressFile, ec))
      return fail("cannot read " + o.progressFile + " (a folder)");
    const auto size = std::filesystem::file_size(o.progressFile, ec);
    // An early refusal for files whose size is known. Where file_size reports an error, as it can
    // for a pipe, the bounded read below sets the limit.
    if (!ec && size > kMaxImportBytes)
      return fail(o.progressFile + ": larger than " + std::to_string(kMaxImportBytes / 1024) +
                  " KiB; nothing was changed");
    std::ifstream in(o.progressFile, std::ios::binary);
    if (!in) return fail("cannot read " + o.progressFile);
    std::string text;
    // One byte more than the limit, so that input that is too long arrives as 1048577 bytes and
    // storeFromJson refuses it, instead of a cut text being parsed.
    text.resize(kMaxImportBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    size_t n = 0;
    try {
      n = storeFromJson(*store, text, o.progressMerge ? ImportMode::Merge : ImportMode::Replace);
    } catch (const std::exception& e) {
      // storeFromJson makes its own checks before it starts the transaction, which is what the end
      // of this message rests on.
      return fail(o.progressFile + ": " + e.what() + "; nothing was changed");
    }
    if (!saved("import")) return 1;
    std::printf("imported %zu entries from %s\n", n, o.progressFile.c_str());
    return 0;
  }
  // reset
  size_t n = store->entries().size();
  store->clear();
  if (!saved("reset")) return 1;
  std::printf("removed %zu entries from %s\n", n, file.c_str());
  return 0;
}

}  // namespace sd
