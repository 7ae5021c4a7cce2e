/*
 * Starts the tyre squeal on a brake or reverse press that passes a speed test, and mutes it on
 * release. Pedal callbacks and the key polling end in the same handlers, so both inputs obey the
 * same limits. The handlers rely on references that assignPlayer fills after a delay, and until
 * then a press does nothing.
 */
#include "game/vehicle/brake_sound.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

void BrakeSoundHandler::onStart() {
  invoke(&BrakeSoundHandler::assignPlayer, kAssignDelay);
}

void BrakeSoundHandler::assignPlayer() {
  VehicleController* car = camera ? camera->targetCar() : nullptr;
  if (car) {
    player = car;
    rigidBody = car->body();
  } else {
    auto all = world().findAll<VehicleController>();
    player = all.empty() ? nullptr : all.front();
    rigidBody = player ? player->gameObject().getComponent<RigidBody>() : nullptr;
  }
  brakeSound = getComponent<AudioSource>();
}

// A release leaves the source muted, so playing it again would stay silent unless the mute is
// lifted too.
void BrakeSoundHandler::squealNow() {
  if (AudioSource* s = brakeSound.get()) {
    s->Play();
    s->setMute(false);
  }
}

void BrakeSoundHandler::onBrakeDown() {
  VehicleController* car = player.get();
  if (car && car->currentSpeed() > kBrakeSpeed) squealNow();
}

void BrakeSoundHandler::onRerversButtonDown() {
  VehicleController* car = player.get();
  if (!car) return;
  // Falls back to the car's own object when the stored body reference is empty.
  RigidBody* body = rigidBody ? rigidBody.get() : car->gameObject().getComponent<RigidBody>();
  if (!body) return;
  // Turns the world velocity into the car's frame, so z is speed along its nose. Sliding sideways
  // at 35 m/s gives z = 0 and no squeal, while 35 m/s straight ahead passes the limit.
  glm::vec3 local = glm::inverse(car->transform().rotation()) * body->velocity();
  if (local.z > kReverseForward) squealNow();
}

void BrakeSoundHandler::onBrakeUp() {
  if (AudioSource* s = brakeSound.get()) s->setMute(true);
}

void BrakeSoundHandler::onFrame() {
  if (!keyboard) return;
  Input& in = input();
  if (in.getKeyDown(Key::Space)) onBrakeDown();
  if (in.getKeyDown(Key::Down) || in.getKeyDown(Key::S)) onRerversButtonDown();
  // Releases are handled after presses, so a key pressed and let go within one frame ends muted.
  if (in.getKeyUp(Key::Space) || in.getKeyUp(Key::Down) || in.getKeyUp(Key::S)) onBrakeUp();
}

void DisableBrakeSound::onDisable() {
  if (AudioSource* s = brakeSound.get()) s->setMute(true);
}

SD_COMPONENT(BrakeSoundHandler) {
  t.field("camera", &BrakeSoundHandler::camera);
  t.field("keyboard", &BrakeSoundHandler::keyboard);
  t.method("onBrakeDown", &BrakeSoundHandler::onBrakeDown);
  t.method("onRerversButtonDown", &BrakeSoundHandler::onRerversButtonDown);
  t.method("onBrakeUp", &BrakeSoundHandler::onBrakeUp);
  t.method("assignPlayer", &BrakeSoundHandler::assignPlayer);
}

SD_COMPONENT(DisableBrakeSound) {
  t.field("brakeSound", &DisableBrakeSound::brakeSound);
}

}  // namespace sd
