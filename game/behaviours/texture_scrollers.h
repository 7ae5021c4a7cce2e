// Scrolling textures (water, belts, signs): the main texture's offset follows
// the game time, so it scrolls at `scrollSpeed` texture widths per second of
// game time, slows in slow motion and stands still while paused. The offset
// grows without bound; texture wrapping repeats it.
//
//   OffsetMove   the renderer's second material, along the texture's v axis
//   OffsetMove1  the renderer's first material, along the texture's u axis
//
// Each writes its object's own copy of the material, so other objects that use
// the same material stay still. A renderer without that material (missing, or
// only one material for OffsetMove) is skipped.
#pragma once

#include "engine/gfx/mesh_renderer.h"
#include "engine/object.h"

namespace sd {

class OffsetMove : public Component {
 public:
  float scrollSpeed = 0.5f;

  void onStart() override;
  void onFrame() override;

 private:
  MeshRenderer* rend_ = nullptr;
};

class OffsetMove1 : public Component {
 public:
  float scrollSpeed = 0.5f;

  void onStart() override;
  void onFrame() override;

 private:
  MeshRenderer* rend_ = nullptr;
};

}  // namespace sd
