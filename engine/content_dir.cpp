#include "engine/content_dir.h"

namespace sd {

// The build tree's content folder, the only place that knows where the sources
// live (kept out of every other file, so builds of two checkouts can share a cache).
const std::filesystem::path& defaultContentDir() {
  static const std::filesystem::path dir = SD_CONTENT_DIR;
  return dir;
}

}  // namespace sd
