// Camera: a view of the scene from its object's transform (looking along +Z, +Y up).
//
// The enabled camera on an active object with the highest `depth` and no target
// texture draws the screen (Camera::main). A camera with a `targetTexture` name
// draws into a texture of that name instead (the minimap); the UI finds it through
// TextureTable. Cameras that draw to the screen after the main one are not drawn:
// one view per frame keeps the frame cheap on phones.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/gfx/live_list.h"
#include "engine/object.h"

namespace sd {

class World;

class Camera : public Component {
 public:
  // Vertical field of view in degrees (perspective).
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // Priority: the highest enabled one draws.
  int depth = 0;
  // Orthographic view of half-height `orthographicSize` (minimap cameras).
  bool orthographic = false;
  float orthographicSize = 30.0f;
  // Background: the scene's sky, or a flat colour when false.
  bool clearToSky = true;
  glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  // Render target name ("" = the screen) and its size in pixels.
  std::string targetTexture;
  int targetWidth = 256;
  int targetHeight = 256;
  // Whether this view draws the particles and the water (a minimap may skip them).
  bool drawEffects = true;

  // The view matrix (world to eye, OpenGL convention: the eye looks down -Z).
  glm::mat4 viewMatrix() const;
  // The projection for an output of the given width / height ratio.
  glm::mat4 projectionMatrix(float aspect) const;
  // A world point in screen pixels: x from the left, y from the top, z the distance
  // in front of the camera (negative behind it).
  glm::vec3 worldToScreenPoint(const glm::vec3& world, int width, int height) const;

  // The camera that draws the screen; nullptr when none is live.
  static Camera* main();
  // Live cameras with a target texture.
  static std::vector<Camera*> textureCameras();

  void onEnable() override { LiveList<Camera>::add(this); }
  ~Camera() override { LiveList<Camera>::remove(this); }
  void onDisable() override { LiveList<Camera>::remove(this); }
};

}  // namespace sd
