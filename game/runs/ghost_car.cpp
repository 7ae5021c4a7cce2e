/*
 * Loads the recorded best run of the current level and moves a copied car body along it. The start
 * step decides once whether there is a ghost: without a recording or a car to copy no body is
 * built, and the late-frame step returns at once. Otherwise the late-frame step takes the level
 * run's step count, asks the recording for the pose there and applies it, so the ghost keeps no
 * clock of its own.
 */
#include "game/runs/ghost_car.h"

#include "engine/engine.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/play/game_manager.h"
#include "game/play_state.h"
#include "game/runs/level_run.h"
#include "game/runs/run_records.h"

namespace sd {
namespace {

// An object without a mesh still counts when a descendant has one, because its transform is needed
// to place that descendant.
bool hasMeshBelow(const GameObject& o) {
  if (o.getComponent<MeshRenderer>()) return true;
  for (const GameObject* c : o.children())
    if (hasMeshBelow(*c)) return true;
  return false;
}

}  // namespace

void GhostCar::onCreate() {
  instance.claim(this);
}

void GhostCar::onStart() {
  // Set before the early returns, so the button's caption is right even in a replay or on a level
  // without a ghost.
  updateLabel();
  if (engine().service<runs::RunSession>().replayBest) return;
  const int level = playState().levelIndex;
  run_ = runs::loadGhost(engine().dataDir(), level);
  if (!run_) return;
  GameManager* gm = GameManager::instance.get();
  const GameObject* car = nullptr;
  // Only the upper bound needs testing, since decodeGhost refuses a negative vehicle. An index
  // past the list, or an empty slot, falls back to the player's current car.
  if (gm && run_->vehicle < static_cast<int>(gm->PlayerCars.size()) &&
      gm->PlayerCars[run_->vehicle])
    car = gm->PlayerCars[run_->vehicle].get();
  else if (gm && gm->player)
    car = gm->player.get();
  if (!car) {
    // Dropping the run keeps hasRun() false when there is no body to show it.
    run_.reset();
    return;
  }
  build(*car);
}

void GhostCar::build(const GameObject& car) {
  GameObject& root = world().create("GhostBody", &gameObject(), false);
  body_ = &root;
  // Mirrors the car's visual tree: only the objects with meshes (and their
  // parents), no colliders, bodies, cameras, sounds or scripts.
  std::function<void(const GameObject&, GameObject&)> copy = [&](const GameObject& from,
                                                                 GameObject& to) {
    for (const GameObject* c : from.children()) {
      if (!hasMeshBelow(*c)) continue;
      GameObject& o = world().create(c->name(), &to);
      // Local values keep each part in place relative to its parent, so moving the root alone
      // carries the whole car.
      o.transform().setLocalPosition(c->transform().localPosition());
      o.transform().setLocalRotation(c->transform().localRotation());
      o.transform().setLocalScale(c->transform().localScale());
      if (const MeshRenderer* src = c->getComponent<MeshRenderer>()) {
        MeshRenderer& mr = o.addComponent<MeshRenderer>();
        mr.mesh = src->mesh;
        mr.castShadows = false;
        mr.receiveShadows = false;
        // At least one pass, so a renderer that reports no materials still gets the ghost look in
        // slot 0.
        const int n = std::max(1, src->materialCount());
        for (int i = 0; i < n; ++i) {
          auto m = std::make_shared<Material>(src->drawMaterial(i));
          m->name += " (ghost)";
          // Mixes 35% of the car's colour with 65% of the tint: with the default tint, pure red
          // (1, 0, 0) becomes about (0.71, 0.55, 0.65). Alpha is kept.
          m->color = glm::vec4(glm::vec3(m->color) * 0.35f + glm::vec3(tint) * 0.65f, m->color.a);
          m->emissive = glm::vec3(tint) * 0.25f;
          m->transparency = transparency;
          mr.setMaterial(i, m);
        }
      }
      copy(*c, o);
    }
  };
  copy(car, root);
}

bool GhostCar::showing() const {
  return body_ && body_->activeInHierarchy();
}

void GhostCar::onLateFrame() {
  if (!body_) return;
  const LevelRun* run = LevelRun::instance.get();
  const bool show = run && (run->running() || run->finished()) && !runs::ghostHidden(store());
  if (body_->activeSelf() != show) body_->setActive(show);
  if (!show) return;
  // run_ needs no test here, since a body is built only after a run was loaded. poseAt clamps the
  // step, so a ghost that finished first waits at its last pose.
  const runs::Pose p = run_->poseAt(run->steps());
  body_->transform().setPosition(p.position);
  body_->transform().setRotation(p.rotation);
}

void GhostCar::ToggleGhost() {
  // Only the saved switch and the caption change here; the body follows at the next onLateFrame,
  // which reads the switch again.
  store().setInt(runs::kGhostHidden, runs::ghostHidden(store()) ? 0 : 1);
  updateLabel();
}

void GhostCar::updateLabel() {
  if (toggleLabel) toggleLabel->text = runs::ghostHidden(store()) ? "GHOST: OFF" : "GHOST: ON";
}

SD_COMPONENT(GhostCar) {
  t.field("tint", &GhostCar::tint);
  t.field("transparency", &GhostCar::transparency);
  t.field("toggleLabel", &GhostCar::toggleLabel);
  t.method("ToggleGhost", &GhostCar::ToggleGhost);
}

}  // namespace sd
