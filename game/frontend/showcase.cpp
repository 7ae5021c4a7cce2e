#include "game/frontend/showcase.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "game/frontend/player_selection.h"

namespace sd {

namespace {
float lerp01(float a, float b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
}  // namespace

void unParent::onCreate() {
  camera = world().findWithTag("MainCamera");
}

void unParent::onEnable() {
  if (releaseAfter > 0) startRoutine(releaseLater());
}

Routine unParent::releaseLater() {
  co_await seconds(releaseAfter);
  UnParent();
}

void unParent::UnParent() {
  PlayerSelection* panel = PlayerSelection::_instance.get();
  GameObject* model = panel ? panel->currentplayer.get() : nullptr;
  if (model) {
    // Physics moves the model from now on.
    if (auto* body = model->getComponentInChildren<RigidBody>(true)) body->setKinematic(false);
    model->setParent(rotatingplatform.get(), true);
  }
  if (rotatingplatform)
    if (auto* spin = rotatingplatform->getComponent<SelectionCameraRotation>())
      spin->setEnabled(true);
  if (auto* a = getComponent<Animator>()) a->play("Playerout");
  if (camera && camera->parent())
    if (auto* rig = camera->parent()->getComponent<Animator>()) rig->setTrigger("Incamera");
}

void SelectionCameraRotation::onFrame() {
  const float dt = deltaTime();
  const Input& in = input();
  // One finger (or the mouse standing in for it): its horizontal movement this frame.
  int fingers = 0;
  bool moving = false;
  float dx = 0;
  std::unordered_map<int64_t, glm::vec2> seen;
  for (const auto& touch : in.touches()) {
    if (touch.ended) continue;
    ++fingers;
    seen[touch.id] = touch.position;
    auto last = lastTouch_.find(touch.id);
    if (!touch.began && last != lastTouch_.end() && touch.position != last->second) {
      moving = true;
      dx = touch.position.x - last->second.x;
    }
  }
  lastTouch_ = std::move(seen);
  if (fingers == 0 && in.pointerHeld()) {
    fingers = 1;
    dx = in.pointerDelta().x;
    moving = dx != 0 || in.pointerDelta().y != 0;
  }

  if (fingers == 1) {
    if (moving) x = lerp01(x, std::clamp(dx, -2.0f, 2.0f) * cameraRotateSpeed, 3 * dt);
  } else {
    // The idle spin is 0.02 x speed degrees for each sixtieth of a second, so the
    // showcase turns as fast when frames come slower (a menu left alone draws 30 a
    // second) as at 60 frames a second.
    x = lerp01(x, cameraRotateSpeed * 0.02f * dt * 60.0f, 3 * dt);
  }

  // Turn about the world up axis through the pivot.
  const glm::vec3 pivot = GunRootPos ? GunRootPos->position() : transform().position();
  const glm::quat turn = glm::angleAxis(glm::radians(x), glm::vec3(0, 1, 0));
  transform().setPosition(pivot + turn * (transform().position() - pivot));
  transform().setRotation(turn * transform().rotation());
}

SD_COMPONENT(unParent) {
  t.field("rotatingplatform", &unParent::rotatingplatform);
  t.field("releaseAfter", &unParent::releaseAfter);
  t.method("UnParent", &unParent::UnParent);
}

SD_COMPONENT(SelectionCameraRotation) {
  t.field("x", &SelectionCameraRotation::x);
  t.field("GunRootPos", &SelectionCameraRotation::GunRootPos);
  t.field("cameraRotateSpeed", &SelectionCameraRotation::cameraRotateSpeed);
}

}  // namespace sd
