// WaterSurface: an animated water plane centred on its object, in the object's X/Z
// plane (its scale applies too). Waves move with game time. Draws after opaque
// geometry, so it tints what lies under it.
#pragma once

#include <glm/glm.hpp>

#include "engine/gfx/live_list.h"
#include "engine/object.h"

namespace sd {

class WaterSurface : public Component {
 public:
  glm::vec2 size{200.0f, 200.0f};
  glm::vec3 shallowColor{0.20f, 0.62f, 0.72f};
  glm::vec3 deepColor{0.04f, 0.22f, 0.42f};
  // Wave height (metres, crest to rest), length (metres) and speed (1 = normal).
  float waveHeight = 0.12f;
  float waveLength = 7.0f;
  float waveSpeed = 1.0f;
  float transparency = 0.2f;
  // Grid cells along each side of the drawn plane.
  int resolution = 64;

  // Height of the surface above the object's origin at a local X/Z point and a time
  // (the renderer's vertex shader uses the same formula).
  float waveOffset(glm::vec2 localXZ, float time) const;

  // The waves move with game time: the picture changes while it runs.
  void onFrame() override;
  void onEnable() override { LiveList<WaterSurface>::add(this); }
  ~WaterSurface() override { LiveList<WaterSurface>::remove(this); }
  void onDisable() override { LiveList<WaterSurface>::remove(this); }
};

}  // namespace sd
