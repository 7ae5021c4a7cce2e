/*
 * Registers the pedal's state and its press and release actions for use by name in scenes.
 */
#include "platform/vehiclephysics/pedal_controller.h"

#include "engine/registry.h"

namespace sd {

SD_COMPONENT(PedalController) {
  t.field("pressed", &PedalController::pressed);
  t.method("press", &PedalController::press);
  t.method("release", &PedalController::release);
  t.method("setPressed", &PedalController::setPressed);
}

}  // namespace sd
