// The UI's own drawing of Dear ImGui's draw data: the same picture as ImGui's
// OpenGL 3 backend, pixel for pixel, for less work per pixel on a software
// rasteriser.
//
// - Triangles that read only the font atlas's white texel (panels, buttons,
//   bars: every plain fill) are drawn by a program that reads no texture.
// - Plain triangles whose corners are all fully opaque are drawn without
//   blending: a plain store instead of a read, a blend and a store.
// - Triangles whose corners are all fully transparent are left out: blended,
//   they change nothing.
// - Triangles that share a program, texture, blending and clip rectangle go in
//   one draw call, across ImGui's commands: neighbours, and later ones moved up
//   to an earlier run of their kind when nothing drawn between overlaps them
//   (order only matters where pixels are shared).
// A run too small to pay for a state change of its own is drawn the more
// general way (an opaque plain run blended, a plain run through the texture
// program, where it reads white): the picture is the same either way.
//
// Blending is ImGui's: colour by source alpha, alpha by one and one minus
// source alpha (what render/picture_layer.h expects of its pictures).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/shader.h"

struct ImDrawData;
struct ImDrawList;
struct ImDrawCmd;

namespace sd {

// One draw call of a plan: triangles [first, first + count) of the plan's
// index list, drawn one way inside one scissor rectangle (framebuffer pixels,
// origin at the bottom left).
struct UiRun {
  enum class Kind : uint8_t {
    Opaque,    // plain colour, no blending
    Plain,     // plain colour, blended
    Textured,  // colour times `texture`, blended
    Callback,  // ImGui's user callback of `cmd` in `list` (no triangles)
  };
  Kind kind = Kind::Textured;
  uint64_t texture = 0;  // ImGui's texture id (a GL texture name)
  int scissor[4] = {0, 0, 0, 0};  // x, y, width, height
  uint32_t first = 0, count = 0;  // in indices (three a triangle)
  double area = 0;                // framebuffer pixels the run's triangles cover
  // What the run can touch: its triangles' bounds within its clip rectangle, in
  // framebuffer pixels from the top left (x0, y0, x1, y1).
  float box[4] = {0, 0, 0, 0};
  const ImDrawList* list = nullptr;
  const ImDrawCmd* cmd = nullptr;
};

// Pixels (triangle areas, overlaps counted each time) a plan draws each way.
struct UiDrawStats {
  int draws = 0;
  double opaque = 0, plain = 0, textured = 0, skipped = 0;
};

struct UiDrawPlan {
  std::vector<UiRun> runs;
  std::vector<uint32_t> indices;  // into all lists' vertices, laid end to end
  int fbWidth = 0, fbHeight = 0;
  UiDrawStats stats;
};

// Splits `dd` into runs (see above). `atlas` is the font atlas's texture id and
// (whiteU, whiteV) its white texel. Pure: no GL.
void planUiDraw(const ImDrawData& dd, uint64_t atlas, float whiteU, float whiteV, UiDrawPlan& plan);

class UiDrawer {
 public:
  UiDrawer() = default;
  ~UiDrawer() = default;  // destroy() while the context is current
  UiDrawer(const UiDrawer&) = delete;
  UiDrawer& operator=(const UiDrawer&) = delete;

  // Makes the programs and buffers; the GL context must be current. False, with
  // the reason in `error`, when a program does not build.
  bool init(std::string* error);
  // Releases the GL objects; safe to call twice. The GL context must be current.
  void destroy();
  bool ready() const { return vao_ != 0; }
  // The font atlas: its texture id and the texture coordinates of its white texel.
  void setAtlas(uint64_t texture, float whiteU, float whiteV);
  // Draws into the bound framebuffer; GL state as it was found is put back.
  void render(const ImDrawData& dd);
  // Has the driver ready its code for every way render() draws (plain fills with
  // and without blending, textured ones with each of `textures`) into each
  // framebuffer given, drawing nothing: a software rasteriser compiles code per
  // program, target format, blending and texture kind the first time it meets
  // them (tens of milliseconds each), which would otherwise fall on the first
  // frame of a panel. Leaves the framebuffer binding and the GL state it set as
  // render() does not promise to: call it while preparing a scene or between
  // frames. `over`: drawn into over what they hold (the window); `cleared`: also
  // after a part of them is cleared (pictures brought up to date; the pixel at
  // their origin is cleared). Nothing in `over` changes.
  void warmUp(const std::vector<uint32_t>& over, const std::vector<uint32_t>& cleared,
              const std::vector<uint64_t>& textures);
  // What the last render() drew.
  const UiDrawStats& stats() const { return plan_.stats; }

 private:
  // The state every run starts from (ImGui's blending, no depth, culling or
  // stencil, the scissor on), with `proj` in both programs.
  void setUpState(const float proj[16], int fbWidth, int fbHeight);
  ShaderProgram textured_, plain_;
  int texturedProj_ = -1, plainProj_ = -1;
  unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
  uint64_t atlas_ = 0;
  float whiteU_ = -1, whiteV_ = -1;
  UiDrawPlan plan_;
};

// The current ImGui context's drawer (set by UiRenderer::init; null clears it).
void installUiDrawer(UiDrawer* drawer);
// Draws `dd` with the current ImGui context's drawer; nothing without one.
void renderUiDrawData(ImDrawData* dd);
// What the current ImGui context's drawer drew last; null without one.
const UiDrawStats* lastUiDrawStats();

}  // namespace sd
