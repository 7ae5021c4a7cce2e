/*
 * Supplies the single-player settings and hooks that the shared boost code in NitroBoost calls. A
 * press asks for the car through the follow camera, then for the boost values, and reports the
 * car's own values back before overwriting them. The boost flag is kept in PlayState, so it is
 * shared rather than held per control.
 */
#include "game/vehicle/nitro_custom.h"

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

namespace {

NitroStyle singlePlayerStyle() {
  NitroStyle s;
  s.fullTank = NitroCustom::kFullTank;
  s.drainTick = NitroCustom::kDrainTick;
  s.boostMinFov = 80;
  s.boostMaxFov = 100;
  s.releaseMinFov = 50;
  s.releaseMaxFov = 60;
  // With this set, a press that finds no car returns before it touches the camera, the pedal or
  // the tank.
  s.pressNeedsCar = true;
  s.hideGaugeWhenEmpty = true;
  return s;
}

const NitroStyle kStyle = singlePlayerStyle();

}  // namespace

const NitroStyle& NitroCustom::style() const { return kStyle; }

// currentSpeed stays unset, and unset fields are neither saved nor written, so neither press nor
// release sets the car's current speed.
NitroCarValues NitroCustom::boostValues() const {
  NitroCarValues v;
  v.maxSpeed = Maxspeed_atNitro;
  v.brakeTorque = BrakeTorque_atNitro;
  v.engineTorque = EngineTorque_atNitro;
  return v;
}

// Asked on a press only; the release goes to the car remembered from that press, even if the
// camera has since changed target.
VehicleController* NitroCustom::carToBoost() const {
  FollowCamera* cam = followCamera.get();
  return cam ? cam->targetCar() : nullptr;
}

void NitroCustom::savedOwnValues(const NitroCarValues& v) {
  DefaultSpeed = v.maxSpeed.value_or(0);
  DefaultBrakeTorque = v.brakeTorque.value_or(0);
  DefaultEngineTorque = v.engineTorque.value_or(0);
}

void NitroCustom::onRefill() {
  if (AudioSource* s = resetnitro_sound.get()) s->Play();
}

void NitroCustom::onEnable() {
  instance.claim(this);
}

// Clears a flag that could otherwise carry over from an earlier control.
void NitroCustom::onStart() { isNitro = false; }

SD_COMPONENT(NitroCustom) {
  using N = NitroCustom;
  t.field("gas", static_cast<Ref<GameObject> N::*>(&N::gas));
  t.field("followCamera", &N::followCamera);
  t.field("Nitro_value", static_cast<float N::*>(&N::Nitro_value));
  t.field("Maxspeed_atNitro", &N::Maxspeed_atNitro);
  t.field("BrakeTorque_atNitro", &N::BrakeTorque_atNitro);
  t.field("EngineTorque_atNitro", &N::EngineTorque_atNitro);
  t.field("nitrouse", static_cast<float N::*>(&N::nitrouse));
  t.field("nitro_button", static_cast<Ref<GameObject> N::*>(&N::nitro_button));
  t.field("nitrobtnimage", static_cast<Ref<Image> N::*>(&N::nitrobtnimage));
  t.field("resetnitro_sound", &N::resetnitro_sound);
  t.method("onButtonDown", static_cast<void (N::*)()>(&N::onButtonDown));
  t.method("onButtonUp", static_cast<void (N::*)()>(&N::onButtonUp));
  t.method("resetNitro", static_cast<void (N::*)()>(&N::resetNitro));
}

}  // namespace sd
