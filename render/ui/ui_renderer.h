// Draws the engine's UI (every active Canvas tree of the world, then the
// immediate-mode textures of the UI system, then an optional overlay text) with
// Dear ImGui draw lists, through ImGui's SDL2 backend and our own drawing (ui_draw.h).
//
// The window loop, once per frame, after drawing the 3D view:
//   ui.newFrame(engine);              // starts an ImGui frame, feeds it the pointer
//   ui.drawOverlayText(debugText);    // optional, between newFrame and draw
//   ui.draw(engine);                  // lays out and draws the canvases, renders
// and passes every SDL event to processEvent (ImGui's own windows use them; the
// engine's widgets read sd::Input, fed by app/sdl_input).
//
// Text uses DejaVu Sans (regular and bold) baked at several sizes; each label
// picks the nearest larger size, so it stays crisp at any canvas scale.
// Images show named textures from TextureSource, else the built-in icons
// (icons.h), else a plain colour (with one error line per unknown name).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace sd {

class Engine;
class World;

// What one widget (an Image or a Text of a canvas, an immediate texture) wrote
// into the background draw list at the last draw(): vertices [vtx0, vtx1) and
// indices [idx0, idx1), under a key that names it from frame to frame.
// A widget that hides or dims what lies under it (a plain fill at least half
// opaque: a panel, the dark layer behind a pop-up) also gives the rectangle it
// covers whole, in display units from the top left (cover[0] >= cover[2] when it
// covers nothing), and its opacity there.
struct UiSpan {
  uint64_t key = 0;
  int vtx0 = 0, vtx1 = 0, idx0 = 0, idx1 = 0;
  float cover[4] = {0, 0, 0, 0};
  float coverAlpha = 0;
};

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Creates the ImGui context, fonts, backends and icon textures for a window
  // whose GL context is current. False (logged) when a backend fails.
  bool init(SDL_Window* window, void* glContext);
  // The font atlas, baked on a thread since init, into its texture now (waits for
  // the bake); the first frame does it otherwise. The GL context must be current.
  void finishFonts();
  void processEvent(const SDL_Event& event);
  void newFrame(Engine& engine);
  void draw(Engine& engine);
  // Lays out the canvases and ends the ImGui frame like draw(), without drawing
  // (render/ui_frame.h draws the result, whole or in parts); false when there
  // was no frame to end.
  bool build(Engine& engine);
  // Readies the driver's code for each way the UI draws into the window `over`
  // and into the pictures `cleared` (see UiDrawer::warmUp): plain fills, the font
  // atlas, icons (one is uploaded if none is yet: they all read alike) and the
  // named textures the world's images and cameras show. The GL context must be
  // current.
  void warmUp(Engine& engine, const std::vector<uint32_t>& over, const std::vector<uint32_t>& cleared);
  // Uploads one icon an image of the world shows (a panel not shown yet, say)
  // ahead of its first frame; false when every one is uploaded.
  bool uploadIconAhead(Engine& engine);
  // Releases everything; safe to call twice. The GL context must still be current.
  void shutdown();
  // Text drawn over everything in the top-left corner at the next draw (debug info).
  void drawOverlayText(const std::string& text);

  // A new scene is in `world`: the icons none of its images name (the last
  // scene's) are let go; one drawn later all the same is made again on first use.
  void sceneChanged(World& world);
  // Icon textures held now.
  size_t iconCount() const;

  bool initialized() const;
  // The widgets of the last draw(), in drawing order (see UiSpan).
  const std::vector<UiSpan>& spans() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sd
