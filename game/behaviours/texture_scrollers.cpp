/*
 * Both components turn the current game time into a texture offset each frame and pass it, with
 * the renderer cached at start, to one shared helper that writes a single material slot.
 */
#include "game/behaviours/texture_scrollers.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

namespace {
void scroll(MeshRenderer* rend, int index, glm::vec2 offset) {
  if (!rend || rend->materialCount() <= index) return;
  if (auto m = rend->material(index)) m->setTextureOffset("_MainTex", offset);
}
}  // namespace

void OffsetMove::onStart() {
  rend_ = getComponent<MeshRenderer>();
}

void OffsetMove::onFrame() {
  // Computed from the total time, not accumulated: at 10 s and speed 0.5 the offset is 5.
  scroll(rend_, 1, glm::vec2(0.0f, static_cast<float>(gameTime()) * scrollSpeed));
}

void OffsetMove1::onStart() {
  rend_ = getComponent<MeshRenderer>();
}

void OffsetMove1::onFrame() {
  scroll(rend_, 0, glm::vec2(static_cast<float>(gameTime()) * scrollSpeed, 0.0f));
}

SD_COMPONENT(OffsetMove) {
  t.field("scrollSpeed", &OffsetMove::scrollSpeed);
}
SD_COMPONENT(OffsetMove1) {
  t.field("scrollSpeed", &OffsetMove1::scrollSpeed);
}

}  // namespace sd
