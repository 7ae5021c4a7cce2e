#include "game/vehicle/nitro_boost.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/gfx/camera.h"
#include "engine/scheduler.h"
#include "engine/ui/graphics.h"
#include "game/vehicle/nitro_parts.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

NitroCarValues NitroCarValues::read(const VehicleController& car, const NitroCarValues& like) {
  NitroCarValues v;
  if (like.maxSpeed) v.maxSpeed = car.maxSpeed;
  if (like.currentSpeed) v.currentSpeed = car.currentSpeed();
  if (like.brakeTorque) v.brakeTorque = car.brakeTorque;
  if (like.engineTorque) v.engineTorque = car.engineTorque;
  return v;
}

void NitroCarValues::writeTo(VehicleController& car) const {
  if (maxSpeed) car.maxSpeed = *maxSpeed;
  if (currentSpeed) car.setCurrentSpeed(*currentSpeed);
  if (brakeTorque) car.brakeTorque = *brakeTorque;
  if (engineTorque) car.engineTorque = *engineTorque;
}

namespace {

void emitNitro(bool on, const FollowCamera* cam) {
  if (cam)
    emitEvent("nitro", {{"on", on}, {"minFov", cam->minFov}, {"maxFov", cam->maxFov}});
  else
    emitEvent("nitro", {{"on", on}});
}

}  // namespace

void NitroBoost::onFrame() {
  Input& in = input();
  if (in.getKeyDown(Key::LeftShift)) onButtonDown();
  if (in.getKeyUp(Key::LeftShift)) onButtonUp();
}

void NitroBoost::onButtonDown() {
  const NitroStyle& st = style();
  VehicleController* car = carToBoost();
  if (!car && st.pressNeedsCar) return;
  FollowCamera* cam = limitsCamera();
  if (cam) {
    cam->maxFov = st.boostMaxFov;
    cam->minFov = st.boostMinFov;
  }
  if (st.pressLog) logError(st.pressLog);
  holdGasPedal(gas.get(), true);
  if (car) {
    const NitroCarValues boost = boostValues();
    // The car's own values are taken once per boost: a press while this car is
    // already boosted would take the boost for the car's own.
    if (run_.boostedCar.get() != car) {
      if (VehicleController* other = run_.boostedCar.get()) putBack(*other);
      run_.saved = NitroCarValues::read(*car, boost);
      run_.boostedCar = car;
      savedOwnValues(run_.saved);
    }
    boost.writeTo(*car);
    if (auto* flame = NitroExhauseEnable::of(car->gameObject())) flame->show(true);
  }
  run_.on = true;
  setBoostFlag(true);
  emitNitro(true, cam);
  startDrain();
  if (st.zoomRamps && rigCamera()) startZoom(1);
}

void NitroBoost::onButtonUp() {
  const NitroStyle& st = style();
  FollowCamera* cam = limitsCamera();
  if (cam) {
    cam->maxFov = st.releaseMaxFov;
    cam->minFov = st.releaseMinFov;
  }
  if (st.releaseLog) logError(st.releaseLog);
  holdGasPedal(gas.get(), false);
  // Back onto the car that was boosted, even if the camera or the race has let
  // it go meanwhile; with no boost on there is nothing to put back.
  if (VehicleController* car = run_.boostedCar.get()) putBack(*car);
  run_.boostedCar.reset();
  run_.on = false;
  setBoostFlag(false);
  emitNitro(false, cam);
  if (st.zoomRamps && rigCamera() && isActiveAndEnabled()) startZoom(-1);
  if (run_.drain) {
    stopRoutine(run_.drain);
    run_.drain = {};
  }
}

void NitroBoost::putBack(VehicleController& car) {
  NitroCarValues back = run_.saved;
  const NitroCarValues& fixed = style().fixedAfterRelease;
  if (fixed.maxSpeed) back.maxSpeed = fixed.maxSpeed;
  if (fixed.currentSpeed) back.currentSpeed = fixed.currentSpeed;
  if (fixed.brakeTorque) back.brakeTorque = fixed.brakeTorque;
  if (fixed.engineTorque) back.engineTorque = fixed.engineTorque;
  back.writeTo(car);
  if (auto* flame = NitroExhauseEnable::of(car.gameObject())) flame->show(false);
}

void NitroBoost::resetNitro() {
  onRefill();
  if (GameObject* b = nitro_button.get()) b->setActive(true);
  if (style().hideGaugeWhenEmpty)
    if (Image* g = nitrobtnimage.get()) g->gameObject().setActive(true);
  Nitro_value = style().fullTank;
  setGauge(1);
}

void NitroBoost::setGauge(float fill) {
  if (Image* g = nitrobtnimage.get()) g->setFillAmount(fill);
}

bool NitroBoost::draining() const { return run_.drain && engine().scheduler().isRunning(run_.drain); }

int NitroBoost::zoomRamp() const {
  return run_.ramp && engine().scheduler().isRunning(run_.ramp) ? run_.rampDir : 0;
}

void NitroBoost::startDrain() {
  if (!draining()) run_.drain = startRoutine(drainLoop());
}

void NitroBoost::startZoom(int dir) {
  if (run_.ramp) stopRoutine(run_.ramp);
  run_.rampDir = dir;
  run_.ramp = startRoutine(zoomLoop(dir));
}

void NitroBoost::onDisable() {
  // The drain loop ends with the control; a boost left on would stay on the
  // car for good.
  if (run_.on && Engine::current()) onButtonUp();
}

Routine NitroBoost::drainLoop() {
  // Ticks on a fixed grid from the start, so frame lengths and rounding do not
  // add up over the 62 ticks of a full tank.
  const double start = gameTime();
  for (int tick = 1;; ++tick) {
    co_await seconds(start + tick * style().drainTick - gameTime());
    if (Nitro_value >= 0 && boostFlag()) {
      Nitro_value -= nitrouse;
      setGauge(Nitro_value / style().fullTank);
      continue;
    }
    if (Nitro_value <= 0) {
      if (GameObject* b = nitro_button.get()) b->setActive(false);
      if (style().hideGaugeWhenEmpty)
        if (Image* g = nitrobtnimage.get()) g->gameObject().setActive(false);
    }
    run_.drain = {};  // this loop is ending: the release must not stop it
    onButtonUp();
    co_return;
  }
}

Routine NitroBoost::zoomLoop(int dir) {
  for (;;) {
    co_await nextFrame();
    Camera* rig = rigCamera();
    if (!rig) break;
    const NitroStyle& st = style();
    const FollowCamera* cam = limitsCamera();
    const float f = rig->fieldOfView;
    if (dir > 0) {
      float top = st.zoomOutTop;
      if (cam) top = std::min(top, std::max(cam->minFov, cam->maxFov));
      rig->fieldOfView = std::min(f + st.zoomStep, top);
      if (rig->fieldOfView >= top) {
        run_.ramp = {};  // hand over without stopping this step
        startZoom(-1);
        co_return;
      }
    } else {
      float bottom = st.zoomInBottom;
      if (cam) bottom = std::max(bottom, std::min(cam->minFov, cam->maxFov));
      rig->fieldOfView = std::max(f - st.zoomStep, bottom);
      if (rig->fieldOfView <= bottom) break;
    }
  }
  run_.ramp = {};
  run_.rampDir = 0;
}

}  // namespace sd
