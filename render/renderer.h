// The 3D renderer: draws the live scene of the engine's world with OpenGL 3.3 core.
//
// What it draws, in order, for the main camera (Camera::main) and before that for
// every camera with a target texture (the minimap):
//   shadow map from the sun (one filtered comparison, covering
//   RenderSettings::shadowDistance around the camera; depth only, so the parts
//   of a model that cast are drawn together, one call per mesh whatever their
//   materials), opaque MeshRenderers
//   (instanced by mesh, sub-mesh, texture and shading kind: one draw call per
//   group, small ones first so the big ground and road planes skip covered pixels;
//   each part of a model of several is left out when its own bounds are out of
//   the view),
//   the sky gradient behind them, water surfaces, transparent MeshRenderers (far to
//   near), particles (billboards).
// Lighting: one sun plus hemisphere ambient, a highlight on glossy materials only,
// fog toward the horizon.
// Without a camera it clears to the sky's horizon colour.
//
// The main view is drawn straight into the output (which needs a depth buffer), or,
// when renderScale() is below 1, into an offscreen picture that much smaller,
// copied to the output with a linear filter (the copy counts as a draw call).
// When nothing in the view changed between two frames (same camera, lights,
// settings, meshes, materials and positions; game time stood still if water or
// live particles are in view) the next picture is drawn offscreen and kept, and
// the frames after it only copy it while nothing changes.
//
// Needs a current GL 3.3 core context for every call. prepare() uploads the
// meshes and textures of every renderer in the world (active or not) and draws
// each shader and state combination once, out of sight, so a software rasteriser
// compiles its code before the level shows; render() uploads what prepare() did
// not know about on first sight.
// Meshes are treated as immutable once drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/damage.h"

namespace sd {

class Engine;
class World;

struct RenderStats {
  int drawCalls = 0;        // every glDraw* and picture copy of the last frame, all passes
  int shadowDrawCalls = 0;  // of which in the shadow pass
  int instances = 0;        // mesh instances drawn in the main view
  int triangles = 0;        // in the main view
  int particles = 0;
  int culled = 0;           // renderers outside the main view
  bool reused = false;      // the main view's kept picture was copied unchanged
  int targetViews = 0;      // views drawn into render targets (the minimap)
};

struct RendererOptions {
  int shadowMapSize = 1024;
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

  // Starts generating, on worker threads, the procedural textures the world's
  // renderers use. Needs no GL context: called before init(), the work overlaps
  // the context's creation. prepare() waits for it.
  void startTextures(World& world);
  // Uploads every mesh and texture the world's renderers use and warms up the
  // shader variants they need (see the top of this file).
  void prepare(World& world);
  // Readies one more of what prepare() left for later: the drawing the scene's
  // first frames do not need yet (into the window and the cameras' targets, for
  // a scene that opens on a standing view), for idle moments. False once nothing
  // is left (also before any prepare()).
  bool warmUpMore();
  // Draws the engine's scene into `framebuffer` (0: the window) at `width` x `height`.
  void render(Engine& engine, int width, int height, uint32_t framebuffer = 0);

  // True when render() at this size would only copy the kept picture: nothing in
  // the view changed since it was drawn. Costs a walk over the live renderers.
  bool showsSame(Engine& engine, int width, int height);
  // A fingerprint of what render() at this size would show now (camera, lights,
  // settings, every renderer's pose and material; game time while waves or
  // particles are in view). Costs a walk over the live renderers.
  uint64_t viewPrint(Engine& engine, int width, int height);

  // The 3D view kept in a picture of the renderer's own (keptFramebuffer(), at
  // full resolution), brought up to date by drawing again only where something
  // changed: objects that moved or changed their look, where their shadows can
  // fall (the shadow map too is redrawn only around them), live particles.
  // Returns the rectangles of the picture that changed: none when nothing did,
  // the whole picture when the camera, the sun, the settings or the size changed
  // or most of it moved. Meant for a view that stands (viewStands()).
  // A change that lies wholly inside one of the rectangles `hidden` (under a
  // nearly opaque panel) waits; the parts of it outside them are drawn now.
  // Without `hidden`, everything waiting is drawn (the caller decides how often:
  // the window does every eighth frame).
  Damage renderKept(Engine& engine, int width, int height,
                    const std::vector<PixelRect>* hidden = nullptr);
  // The kept picture's framebuffer after renderKept() (0: none; render() draws
  // over it).
  uint32_t keptFramebuffer() const;
  uint32_t keptTexture() const;  // its colour texture
  // Shader programs the renderer holds now (each costs the driver about a megabyte).
  int programs() const;
  // Frees the kept picture of the 3D view (a colour and a depth buffer the size
  // of the window); the next frame that keeps the view draws it whole again.
  // render() also lets it go by itself once the view has moved for a while.
  void dropKeptPicture();
  // True while the renderer holds a picture of the 3D view of its own (kept for
  // a standing view, or drawn offscreen to be copied).
  bool keepsPicture() const;
  // True when the camera, the sun and the settings are those of the last frame
  // drawn (either way), at full resolution and with no view drawn into a render
  // target: renderKept() redraws only what moves. Costs no walk over the renderers.
  bool viewStands(Engine& engine, int width, int height);
  // True when the view could be kept at all (full resolution, a camera, no view
  // drawn into a render target), whatever was drawn before.
  bool viewKeepable(Engine& engine, int width, int height);

  // Share of the output resolution the 3D view is drawn at, 0.5 .. 1 (1 at start).
  void setRenderScale(float scale);
  float renderScale() const;

  const RenderStats& stats() const;
  // The GL texture of a named texture (procedural or a render target); 0 if none.
  uint32_t texture(const std::string& name);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sd
