/*
 * Plays the game through its input layer: on each frame start, update() clicks the buttons a
 * player would need, then steers the player's car along the active level's driving line. The
 * follower keeps the place on the line between frames, so it has to be reset or relocated when the
 * line changes or the car jumps. Whenever there is nothing to drive, the controls are let go.
 */
#include "game/autopilot/autopilot.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/registry.h"
#include "game/play/game_manager.h"
#include "game/play/level_controller.h"
#include "game/play/ui_manager.h"
#include "game/vehicle/get_in_out_controller.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

Autopilot::Autopilot(Engine& e) : engine_(e) {}

void Autopilot::enable(Engine& e) {
  // An existing service means the hook is installed; a second one would run update() twice a
  // frame.
  if (e.findService<Autopilot>()) return;
  Autopilot& a = e.service<Autopilot>();
  e.addFrameStartHook([&a] { a.update(); });
  e.events().info("autopilot on");
}

namespace {
void release(Input& in) {
  in.setVirtualAxis("Horizontal", 0);
  in.setVirtualAxis("Vertical", 0);
  // Written only when held, so that idling does not send a key release every frame.
  if (in.getKey(Key::Space)) in.setKey(Key::Space, false);
  if (in.getKey(Key::LeftShift)) in.setKey(Key::LeftShift, false);
}

// Clicks the first active button under `root` whose object is named `name`.
bool press(GameObject* root, const char* name) {
  if (!root || !root->activeInHierarchy()) return false;
  GameObject* b = root->find(name);
  if (!b || !b->activeInHierarchy()) return false;
  for (auto& c : b->components()) {
    const Component& comp = *c;
    // typeid on a reference gives the concrete type, so any registered component with a "click"
    // method counts as a button.
    const TypeInfo* t = Registry::get().find(typeid(comp));
    if (t && t->method("click")) {
      t->method("click")->call(*c, nullptr);
      return true;
    }
  }
  return false;
}
}  // namespace

void Autopilot::update() {
  Input& in = engine_.input();
  GameManager* gm = GameManager::instance.get();
  if (!gm || !gm->player) {
    release(in);
    return;
  }
  double now = engine_.clock().realTime();
  // Buttons a player would press, at most one a second.
  if (now - lastPress_ > 1.0) {
    GetIn_OutController* gio = GetIn_OutController::instance.get();
    if (gio && gio->getInVehicle && gio->getInVehicle->activeInHierarchy() &&
        !GetIn_OutController::driving) {
      press(gio->getInVehicle->parent(), gio->getInVehicle->name().c_str());
      lastPress_ = now;
    }
    if (UIManager* ui = UIManager::instance.get(); ui && ui->watchVideoPanelRespawn &&
                                                   ui->watchVideoPanelRespawn->activeInHierarchy()) {
      // A failed press leaves lastPress_ alone, so the next frame tries again.
      if (press(ui->watchVideoPanelRespawn.get(), "Card/Yes")) lastPress_ = now;
    }
  }
  DrivingLine* line = nullptr;
  for (auto& lc : gm->levels)
    if (lc && lc->gameObject().activeInHierarchy()) line = lc->gameObject().getComponent<DrivingLine>();
  auto* car = gm->player->getComponent<VehicleController>();
  // Letting go here keeps the last throttle or steering from staying applied.
  if (!line || !car || !car->isActiveAndEnabled() || gm->isCompleted() || gm->isPaused()) {
    release(in);
    return;
  }
  // The follower's target is an index into the old line and means nothing on a new one.
  if (lineOwner_ != line) {
    lineOwner_ = line;
    follower_.reset();
    follower_.relocate(*line, car->transform().position());
  }
  // A respawn puts the car back along the line: pick up from where it stands.
  glm::vec3 pos = car->transform().position();
  // Measures from the point before the target: 75 units away relocates, 40 does not. The bounds
  // keep target - 1 a valid index.
  if (follower_.target() > 0 && follower_.target() <= line->size()) {
    glm::vec3 prev = line->points[follower_.target() - 1];
    if (glm::distance(prev, pos) > 60.0f) follower_.relocate(*line, pos);
  }
  float speed = car->currentSpeed();
  if (variation > 0) {
    if (engine_.clock().time() >= nextDraw_) {
      nextDraw_ = engine_.clock().time() + 1.0;
      // Drawn once a second and held in between. A variation of 0.1 gives factors from 0.9 to 1.1;
      // at 1.1 a speed of 22 is reported as 20, so the follower drives faster.
      speedFactor_ = 1.0f + engine_.random().range(-variation, variation);
      steerOffset_ = engine_.random().range(-variation, variation);
    }
    // Driving as if a little slower (or faster) than it is shifts the target speed.
    speed /= speedFactor_;
  }
  DriveCommand cmd = follower_.step(*line, pos, car->transform().forward(), speed);
  if (variation > 0) cmd.steer = std::clamp(cmd.steer + steerOffset_, -1.0f, 1.0f);
  in.setVirtualAxis("Horizontal", cmd.steer);
  in.setVirtualAxis("Vertical", cmd.throttle);
  // Turns the graded brake into a key: 0.2 leaves it up, 0.5 holds it down.
  bool braking = cmd.brake > 0.3f;
  // Set only on a change, so a held key is not pressed anew each frame.
  if (braking != in.getKey(Key::Space)) in.setKey(Key::Space, braking);
  const bool nitro = cmd.nitro && allowNitro;
  if (nitro != in.getKey(Key::LeftShift)) in.setKey(Key::LeftShift, nitro);
}

}  // namespace sd
