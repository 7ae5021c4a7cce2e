/*
 * Registers the level component and its start point by name.
 */
#include "game/play/level_controller.h"

#include "engine/registry.h"

namespace sd {

SD_COMPONENT(LevelController) { t.field("playerPosition", &LevelController::playerPosition); }

}  // namespace sd
