// The 3D renderer: draws the live scene of the engine's world with OpenGL 3.3 core.
//
// What it draws, in order, for the main camera (Camera::main) and before that for
// every camera with a target texture (the minimap):
//   shadow map from the sun (PCF-filtered, covering RenderSettings::shadowDistance
//   around the camera), opaque MeshRenderers (instanced by mesh, sub-mesh and
//   texture: one draw call per group), the sky gradient behind them, water
//   surfaces, transparent MeshRenderers (far to near), particles (billboards).
// Lighting: one sun plus hemisphere ambient, a highlight, fog toward the horizon.
// Without a camera it clears to the sky's horizon colour.
//
// Needs a current GL 3.3 core context for every call. prepare() uploads the
// meshes and textures of every renderer in the world (active or not) so nothing
// is compiled or uploaded once a level shows; render() uploads what prepare()
// did not know about on first sight.
// Meshes are treated as immutable once drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sd {

class Engine;
class World;

struct RenderStats {
  int drawCalls = 0;        // every glDraw* of the last frame, all passes
  int shadowDrawCalls = 0;  // of which in the shadow pass
  int instances = 0;        // mesh instances drawn in the main view
  int triangles = 0;        // in the main view
  int particles = 0;
  int culled = 0;           // renderers outside the main view
};

struct RendererOptions {
  int shadowMapSize = 2048;
  bool shadows = true;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the shaders and makes the fixed GPU objects. False with `error` set
  // when the context lacks something (reported once, the caller decides).
  bool init(const RendererOptions& options = {}, std::string* error = nullptr);
  void shutdown();
  bool ready() const;

  // Uploads every mesh and texture the world's renderers use.
  void prepare(World& world);
  // Draws the engine's scene into `framebuffer` (0: the window) at `width` x `height`.
  void render(Engine& engine, int width, int height, uint32_t framebuffer = 0);

  const RenderStats& stats() const;
  // The GL texture of a named texture (procedural or a render target); 0 if none.
  uint32_t texture(const std::string& name);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sd
