// GameSwitcher: gives each load of a level a random sky.
//
// At creation it keeps itself in `instance` and makes one of `skyboxes`, picked
// uniformly with the run's random generator, the scene's sky (on the scene's
// RenderSettings, one made on this object if the scene has none). With no sky
// materials the scene's sky is left as it is.
#pragma once

#include <memory>
#include <vector>

#include "engine/gfx/material.h"
#include "engine/object.h"
#include "engine/instance.h"

namespace sd {

class GameSwitcher : public Component {
 public:
  std::vector<std::shared_ptr<Material>> skyboxes;
  // The live component; null once it is gone.
  static constexpr Instance<GameSwitcher> instance{};

  void onCreate() override;
};

}  // namespace sd
