// Where the game finds its content when run from the build tree (scenes, prefabs,
// models, lists). An installed game passes its own folder in EngineConfig.
#pragma once

#include <filesystem>

namespace sd {

const std::filesystem::path& defaultContentDir();

}  // namespace sd
