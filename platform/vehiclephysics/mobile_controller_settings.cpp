/*
 * Keeps one steering choice per engine, starting at Buttons, and lets static calls or scene
 * bindings change it.
 */
#include "platform/vehiclephysics/mobile_controller_settings.h"

#include <string>

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

namespace {
// The run's steering scheme.
struct SteeringChoice {
  explicit SteeringChoice(Engine&) {}
  int type = MobileControllerSettings::Buttons;
};
}  // namespace

int MobileControllerSettings::controlType() { return engine().service<SteeringChoice>().type; }

void MobileControllerSettings::setControlType(int type) {
  if (type < Buttons || type > SteeringWheel) {
    logError("unknown control type " + std::to_string(type) + " (0 buttons, 1 tilt, 2 steering wheel)");
    return;
  }
  engine().service<SteeringChoice>().type = type;
}

// The bound name differs from the member: selectControlType is the non-static wrapper that
// forwards to the range-checked static setter.
SD_COMPONENT(MobileControllerSettings) { t.method("setControlType", &MobileControllerSettings::selectControlType); }

}  // namespace sd
