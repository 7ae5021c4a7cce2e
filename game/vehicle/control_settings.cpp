/*
 * Carries the player's steering choice to the on-screen controls and turns the mouse position into
 * a steering axis. The panel's choices write the shared control type; the scheme compares that
 * type each frame with the one it last applied and swaps groups when they differ. Activating the
 * tilt group starts a fresh reading, and deactivating it returns the axis to 0.
 */
#include "game/vehicle/control_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/registry.h"
#include "platform/vehiclephysics/mobile_controller_settings.h"

namespace sd {

void ControlSettings::openSettings() {
  if (GameObject* p = settingPanel.get()) p->setActive(true);
}

void ControlSettings::close() {
  if (GameObject* p = settingPanel.get()) p->setActive(false);
}

void ControlSettings::ButtonsControl() {
  MobileControllerSettings::setControlType(MobileControllerSettings::Buttons);
  close();
}

void ControlSettings::TiltControl() {
  MobileControllerSettings::setControlType(MobileControllerSettings::Tilt);
  close();
}

void ControlSettings::SteeringControl() {
  MobileControllerSettings::setControlType(MobileControllerSettings::SteeringWheel);
  close();
}

void ControlScheme::onEnable() {
  apply();
}

void ControlScheme::onFrame() {
  if (shown_ != MobileControllerSettings::controlType()) apply();
}

void ControlScheme::apply() {
  shown_ = MobileControllerSettings::controlType();
  // The array order matches the type numbers 0, 1 and 2, so shown_ indexes it directly; an empty
  // slot is skipped.
  GameObject* groups[] = {buttonsControls.get(), tiltControls.get(), steeringControls.get()};
  // Hide first: the old group's axis writes its 0 before the new one writes.
  for (int i = 0; i < 3; ++i)
    if (groups[i] && i != shown_) groups[i]->setActive(false);
  if (shown_ >= 0 && shown_ < 3 && groups[shown_]) groups[shown_]->setActive(true);
}

float TiltSteering::valueAt(float x, float width) const {
  if (width <= 0 || fullTilt <= 0) return 0;
  float half = width * 0.5f;
  float t = std::clamp((x - half) / (half * fullTilt), -1.0f, 1.0f);
  // The cap of 0.99 keeps the divisor 1 - dz above 0.
  float dz = std::clamp(deadZone, 0.0f, 0.99f);
  float a = std::abs(t);
  if (a <= dz) return 0;
  // Rescaling makes the output grow from 0 at the dead zone's edge instead of jumping. At width
  // 1000 with the defaults, x 625 gives t = 125 / 250 = 0.5 and a result of 0.46 / 0.96, about
  // 0.479.
  return std::copysign((a - dz) / (1 - dz), t);
}

void TiltSteering::onEnable() {
  state_.value = State{};
  state_->startX = input().pointer().x;
}

void TiltSteering::onLateFrame() {
  Input& in = input();
  float x = in.pointer().x;
  if (!state_->moved && x == state_->startX) return;
  state_->moved = true;
  float v = valueAt(x, static_cast<float>(engine().screenWidth()));
  if (v == state_->value) return;
  state_->value = v;
  in.setVirtualAxis(axis, v);
}

void TiltSteering::onDisable() {
  // If the last value was 0 there is nothing to release, so an axis fed by another source is left
  // alone.
  if (state_->value != 0) input().setVirtualAxis(axis, 0);
  state_->value = 0;
}

SD_COMPONENT(ControlSettings) {
  t.field("settingPanel", &ControlSettings::settingPanel);
  t.method("openSettings", &ControlSettings::openSettings);
  t.method("close", &ControlSettings::close);
  t.method("ButtonsControl", &ControlSettings::ButtonsControl);
  t.method("TiltControl", &ControlSettings::TiltControl);
  t.method("SteeringControl", &ControlSettings::SteeringControl);
}

SD_COMPONENT(ControlScheme) {
  t.field("buttonsControls", &ControlScheme::buttonsControls);
  t.field("tiltControls", &ControlScheme::tiltControls);
  t.field("steeringControls", &ControlScheme::steeringControls);
}

SD_COMPONENT(TiltSteering) {
  t.field("axis", &TiltSteering::axis);
  t.field("fullTilt", &TiltSteering::fullTilt);
  t.field("deadZone", &TiltSteering::deadZone);
}

}  // namespace sd
