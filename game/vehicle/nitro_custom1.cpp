/*
 * Supplies the race settings and hooks for the shared boost code in NitroBoost. Car, follow camera
 * and zoom camera are all reached through one rig object, looked up afresh on each call. Without a
 * rig there is no car to boost and no field of view to change, yet a press still raises the flag
 * and drains the tank, since this style does not require a car.
 */
#include "game/vehicle/nitro_custom1.h"

#include "engine/gfx/camera.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

namespace {

NitroStyle raceStyle() {
  NitroStyle s;
  s.fullTank = NitroCustom1::kFullTank;
  s.drainTick = 0.1;
  // Replaces the saved brake torque at release: a car that had 3000 before the boost gets 25000
  // back, and its next boost saves 25000 as its own.
  s.fixedAfterRelease.brakeTorque = NitroCustom1::kBrakeAfterBoost;
  s.boostMinFov = 80;
  s.boostMaxFov = 90;
  s.releaseMinFov = 55;
  s.releaseMaxFov = 60;
  s.zoomRamps = true;
  s.zoomStep = 5;
  s.zoomOutTop = 90;
  s.zoomInBottom = 55;
  s.pressLog = "nitrodown";
  s.releaseLog = "nitrodownup";
  return s;
}

const NitroStyle kStyle = raceStyle();

}  // namespace

const NitroStyle& NitroCustom1::style() const { return kStyle; }

NitroCarValues NitroCustom1::boostValues() const {
  NitroCarValues v;
  v.currentSpeed = kBoostCurrentSpeed;
  v.brakeTorque = kBoostTorque;
  v.engineTorque = kBoostTorque;
  return v;
}

VehicleController* NitroCustom1::playerCar() const {
  // The race follows its player's car with the rig's follow camera.
  FollowCamera* cam = limitsCamera();
  return cam ? cam->targetCar() : nullptr;
}

FollowCamera* NitroCustom1::limitsCamera() const {
  GameObject* rig = myPlayerCamera.get();
  return rig ? rig->getComponentInChildren<FollowCamera>() : nullptr;
}

Camera* NitroCustom1::rigCamera() const {
  GameObject* rig = myPlayerCamera.get();
  return rig ? rig->getComponentInChildren<Camera>() : nullptr;
}

// These fields are copies for reading: the release restores from the boost's own saved set, so
// changing them does not alter what the car gets back.
void NitroCustom1::savedOwnValues(const NitroCarValues& v) {
  lastPlayerspeed = v.currentSpeed.value_or(0);
  lastPlayerEngineTorque = v.engineTorque.value_or(0);
}

void NitroCustom1::nitrodecrement() { startDrain(); }
// The ramp stops at the follow camera's upper limit if that is below 90. Called after a release,
// when the limits are 55..60, it tops out at 60 and then zooms in to 55.
void NitroCustom1::nitro_P() {
  if (rigCamera()) startZoom(1);
}
void NitroCustom1::nitro_M() {
  if (rigCamera()) startZoom(-1);
}

void NitroCustom1::onCreate() {
  instance.claim(this);
}

// Every enable starts with a full tank, overriding any Nitro_value set in the scene; the gauge is
// set along with it so that both agree.
void NitroCustom1::onEnable() {
  Nitro_value = kFullTank;
  setGauge(1);
}

void NitroCustom1::onStart() { isNitro = false; }

SD_COMPONENT(NitroCustom1) {
  using N = NitroCustom1;
  t.field("gas", static_cast<Ref<GameObject> N::*>(&N::gas));
  t.field("myPlayerCamera", &N::myPlayerCamera);
  t.field("nitro_button", static_cast<Ref<GameObject> N::*>(&N::nitro_button));
  t.field("nitrobtnimage", static_cast<Ref<Image> N::*>(&N::nitrobtnimage));
  t.field("Nitro_value", static_cast<float N::*>(&N::Nitro_value));
  t.field("nitrouse", static_cast<float N::*>(&N::nitrouse));
  t.field("lastPlayerspeed", &N::lastPlayerspeed);
  t.field("lastPlayerEngineTorque", &N::lastPlayerEngineTorque);
  t.method("onButtonDown", static_cast<void (N::*)()>(&N::onButtonDown));
  t.method("onButtonUp", static_cast<void (N::*)()>(&N::onButtonUp));
  t.method("resetNitro", static_cast<void (N::*)()>(&N::resetNitro));
  t.method("nitrodecrement", &N::nitrodecrement);
  t.method("nitro_P", &N::nitro_P);
  t.method("nitro_M", &N::nitro_M);
}

}  // namespace sd
