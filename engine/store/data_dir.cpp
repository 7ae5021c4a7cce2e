/*
 * Picks the data folder from environment values and creates it on request. defaultDataDir() joins
 * the two steps: dataDirFrom() only builds a path, then ensureDataDir() touches the disk.
 */
#include "engine/store/data_dir.h"

#include <cstdlib>
#include <system_error>

namespace sd {
namespace fs = std::filesystem;

fs::path dataDirFrom(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && *xdgDataHome) {
    fs::path p(xdgDataHome);
    // A relative path falls through to `home`, just as an unset or empty variable does.
    if (p.is_absolute()) return p / "stuntdrive";
  }
  if (home && *home) {
    fs::path p(home);
    if (p.is_absolute()) return p / ".local" / "share" / "stuntdrive";
  }
  return {};
}

bool ensureDataDir(const fs::path& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // An existing folder is no error to create_directories, so repeated calls succeed.
  if (!ec && fs::is_directory(dir, ec)) return true;
  if (error) {
    *error = "data folder: cannot create " + dir.string() + " (" +
             (ec ? ec.message() : std::string("not a folder")) + ")";
  }
  return false;
}

fs::path defaultDataDir(std::string* error) {
  fs::path dir = dataDirFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (dir.empty()) {
    if (error) *error = "data folder: neither XDG_DATA_HOME nor HOME names an absolute folder";
    return {};
  }
  if (!ensureDataDir(dir, error)) return {};
  return dir;
}

}  // namespace sd
