#include "game/vehicle/nitro_custom.h"

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/vehicle/nitro_parts.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

namespace {
constexpr float kBoostMinFov = 80, kBoostMaxFov = 100;
constexpr float kNormalMinFov = 50, kNormalMaxFov = 60;
}  // namespace

void NitroCustom::onEnable() {
  instance.claim(this);
}

void NitroCustom::onStart() {
  isNitro = false;
}

void NitroCustom::onFrame() {
  Input& in = input();
  if (in.getKeyDown(Key::LeftShift)) onButtonDown();
  if (in.getKeyUp(Key::LeftShift)) onButtonUp();
}

void NitroCustom::onButtonDown() {
  FollowCamera* cam = followCamera.get();
  VehicleController* car = cam ? cam->targetCar() : nullptr;
  if (!car) return;
  DefaultSpeed = car->maxSpeed;
  DefaultBrakeTorque = car->brakeTorque;
  DefaultEngineTorque = car->engineTorque;
  boostedCar_ = car;
  holdGasPedal(gas.get(), true);
  cam->minFov = kBoostMinFov;
  cam->maxFov = kBoostMaxFov;
  emitEvent("nitro", {{"on", true}, {"minFov", cam->minFov}, {"maxFov", cam->maxFov}});
  car->maxSpeed = Maxspeed_atNitro;
  car->brakeTorque = BrakeTorque_atNitro;
  car->engineTorque = EngineTorque_atNitro;
  if (auto* flame = NitroExhauseEnable::of(car->gameObject())) flame->show(true);
  isNitro = true;
  startRoutine(nitrodecrement());
}

void NitroCustom::onButtonUp() {
  holdGasPedal(gas.get(), false);
  if (FollowCamera* cam = followCamera.get()) {
    cam->minFov = kNormalMinFov;
    cam->maxFov = kNormalMaxFov;
    emitEvent("nitro", {{"on", false}, {"minFov", cam->minFov}, {"maxFov", cam->maxFov}});
  }
  // Put back on the car that was boosted, even if the camera has let it go
  // meanwhile; without a saving press there is nothing to put back.
  if (VehicleController* car = boostedCar_.get()) {
    car->maxSpeed = DefaultSpeed;
    car->brakeTorque = DefaultBrakeTorque;
    car->engineTorque = DefaultEngineTorque;
    if (auto* flame = NitroExhauseEnable::of(car->gameObject())) flame->show(false);
  }
  boostedCar_.reset();
  isNitro = false;
  stopAllRoutines();
}

void NitroCustom::resetNitro() {
  if (AudioSource* s = resetnitro_sound.get()) s->Play();
  if (GameObject* b = nitro_button.get()) b->setActive(true);
  if (Image* g = nitrobtnimage.get()) g->gameObject().setActive(true);
  Nitro_value = kFullTank;
  setGauge(1);
}

void NitroCustom::setGauge(float fill) {
  if (Image* g = nitrobtnimage.get()) g->setFillAmount(fill);
}

Routine NitroCustom::nitrodecrement() {
  // Ticks on a fixed grid from the press, so frame lengths and rounding do not
  // add up over the 62 ticks of a full tank.
  const double start = gameTime();
  for (int tick = 1;; ++tick) {
    co_await seconds(start + tick * kDrainTick - gameTime());
    if (Nitro_value >= 0 && isNitro) {
      Nitro_value -= nitrouse;
      setGauge(Nitro_value / kFullTank);
      continue;
    }
    if (Nitro_value <= 0) {
      if (GameObject* b = nitro_button.get()) b->setActive(false);
      if (Image* g = nitrobtnimage.get()) g->gameObject().setActive(false);
    }
    onButtonUp();
    co_return;
  }
}

SD_COMPONENT(NitroCustom) {
  t.field("gas", &NitroCustom::gas);
  t.field("followCamera", &NitroCustom::followCamera);
  t.field("Nitro_value", &NitroCustom::Nitro_value);
  t.field("Maxspeed_atNitro", &NitroCustom::Maxspeed_atNitro);
  t.field("BrakeTorque_atNitro", &NitroCustom::BrakeTorque_atNitro);
  t.field("EngineTorque_atNitro", &NitroCustom::EngineTorque_atNitro);
  t.field("nitrouse", &NitroCustom::nitrouse);
  t.field("nitro_button", &NitroCustom::nitro_button);
  t.field("nitrobtnimage", &NitroCustom::nitrobtnimage);
  t.field("resetnitro_sound", &NitroCustom::resetnitro_sound);
  t.method("onButtonDown", &NitroCustom::onButtonDown);
  t.method("onButtonUp", &NitroCustom::onButtonUp);
  t.method("resetNitro", &NitroCustom::resetNitro);
}

}  // namespace sd
