// Light: the sun. A directional light shining along its object's +Z axis; the
// first live one lights the scene and casts the shadows.
#pragma once

#include <glm/glm.hpp>

#include "engine/gfx/live_list.h"
#include "engine/object.h"

namespace sd {

class Light : public Component {
 public:
  glm::vec3 color{1.0f, 0.96f, 0.88f};
  float intensity = 1.0f;
  bool shadows = true;
  // How dark shadows are, 0 (none) .. 1 (only ambient light).
  float shadowStrength = 0.75f;

  // Direction the light travels (its object's forward).
  glm::vec3 direction() const { return transform().forward(); }
  // The scene's sun: the light enabled last (a part of the scene switched on
  // with its own sun, such as a race track, lights it); nullptr when no light
  // is live.
  static Light* sun();

  void onEnable() override { LiveList<Light>::add(this); }
  ~Light() override { LiveList<Light>::remove(this); }
  void onDisable() override { LiveList<Light>::remove(this); }
};

}  // namespace sd
