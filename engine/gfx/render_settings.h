// RenderSettings: one per scene, the look of the whole view: sky, fog, ambient light
// and how far shadows reach. A scene without one gets the defaults below.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/gfx/live_list.h"
#include "engine/gfx/material.h"
#include "engine/object.h"

namespace sd {

class RenderSettings : public Component {
 public:
  // Sky gradient (used unless `skybox` names a sky material).
  glm::vec3 skyTop{0.22f, 0.48f, 0.86f};
  glm::vec3 skyHorizon{0.72f, 0.84f, 0.95f};
  glm::vec3 skyBottom{0.50f, 0.56f, 0.60f};
  // A sky material (see material.h, "sky"); wins over the gradient above.
  std::shared_ptr<Material> skybox;
  // Fog toward the horizon: linear between fogStart and fogEnd, or exponential
  // squared when fogDensity > 0. `fogFromSky` takes the sky's horizon colour.
  bool fog = true;
  bool fogFromSky = true;
  glm::vec3 fogColor{0.72f, 0.84f, 0.95f};
  float fogStart = 80.0f;
  float fogEnd = 450.0f;
  float fogDensity = 0.0f;
  // Hemisphere ambient: from the sky above, from the ground below.
  glm::vec3 ambientSky{0.55f, 0.65f, 0.80f};
  glm::vec3 ambientGround{0.35f, 0.32f, 0.28f};
  float ambientIntensity = 0.75f;
  // Shadows are drawn this far around the camera (metres).
  float shadowDistance = 90.0f;

  // The effective sky colours (the sky material's when one is set).
  glm::vec3 top() const { return skybox && skybox->isSky ? skybox->skyTop : skyTop; }
  glm::vec3 horizon() const { return skybox && skybox->isSky ? skybox->skyHorizon : skyHorizon; }
  glm::vec3 bottom() const { return skybox && skybox->isSky ? skybox->skyBottom : skyBottom; }
  glm::vec3 effectiveFogColor() const { return fogFromSky ? horizon() : fogColor; }

  // Makes the material named `name` the sky (an error line when unknown).
  void SetSky(const std::string& name);

  // The live scene's settings; nullptr when the scene has none.
  static RenderSettings* current();
  // The defaults, for scenes without a RenderSettings object.
  static const RenderSettings& defaults();

  void onEnable() override { LiveList<RenderSettings>::add(this); }
  ~RenderSettings() override { LiveList<RenderSettings>::remove(this); }
  void onDisable() override { LiveList<RenderSettings>::remove(this); }
};

}  // namespace sd
