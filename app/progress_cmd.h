// Opening the player's store, and the `stuntdrive progress ...` subcommand.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/store.h"

namespace sd {

struct Options;

// The store in `dataDir` (or the default folder when empty). Never fails: when
// no file can be used, play goes on with an in-memory store. Problems (a damaged
// file moved aside, an unwritable folder) are appended to `errors` as log lines.
std::unique_ptr<Store> openPlayerStore(const std::string& dataDir, std::filesystem::path* usedDir,
                                       std::vector<std::string>& errors);

// show | export FILE | import FILE | reset. Returns the exit code.
int runProgressCommand(const Options& o);

// The store's entries as a JSON object text, sorted by key.
std::string storeToJson(const Store& s);
// The largest file `progress import` reads; a saved game is a few hundred bytes.
inline constexpr size_t kMaxImportBytes = 1024 * 1024;

enum class ImportMode { Replace, Merge };

// Replaces the store's entries with those of a JSON object text (Merge: sets them
// over the present ones), in one transaction. Only keys the game saves, each with
// a value of its type and range (game/progress/save_keys.h), are accepted: else
// it throws std::runtime_error naming the keys and reasons, and nothing changes.
// Returns the number of entries imported.
size_t storeFromJson(Store& s, const std::string& text, ImportMode mode = ImportMode::Replace);

}  // namespace sd
