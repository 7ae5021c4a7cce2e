// Where the player's files live: the progress store and the analytics log.
//
// The folder is $XDG_DATA_HOME/stuntdrive, else $HOME/.local/share/stuntdrive
// (a relative XDG_DATA_HOME is ignored, as the XDG rules ask). The command line's
// --data-dir replaces it; the caller passes that folder to ensureDataDir.
#pragma once

#include <filesystem>
#include <string>

namespace sd {

inline constexpr const char* kProgressFileName = "progress.db";

// The folder named by the two variables (either may be null); empty when neither
// gives an absolute path. Touches nothing.
std::filesystem::path dataDirFrom(const char* xdgDataHome, const char* home);

// Creates `dir` (and its parents) if missing. False, with `*error` set to one line
// for the log, when it cannot be created or is not a folder.
bool ensureDataDir(const std::filesystem::path& dir, std::string* error = nullptr);

// The default folder from the environment, created if missing. Empty, with
// `*error` set, when the environment names none or it cannot be created.
std::filesystem::path defaultDataDir(std::string* error = nullptr);

// `dir` / progress.db.
inline std::filesystem::path progressFile(const std::filesystem::path& dir) {
  return dir / kProgressFileName;
}

}  // namespace sd
