/*
 * Switches a car's exhaust flame and holds the throttle pedal on the player's behalf, two effects
 * that a boost press turns on and its release turns off.
 */
#include "game/vehicle/nitro_parts.h"

#include "engine/registry.h"
#include "engine/ui/controls.h"
#include "platform/vehiclephysics/pedal_controller.h"

namespace sd {

NitroExhauseEnable* NitroExhauseEnable::of(const GameObject& car) {
  return car.getComponentInChildren<NitroExhauseEnable>(true);
}

void NitroExhauseEnable::show(bool on) {
  if (GameObject* e = exhaust.get()) e->setActive(on);
}

// Pedal and button are looked up separately, so an object carrying just one of them still works.
void holdGasPedal(GameObject* gas, bool on) {
  if (!gas) return;
  if (auto* pedal = gas->getComponent<PedalController>()) pedal->pressed = on;
  if (auto* button = gas->getComponent<HoldButton>()) button->hold(on);
}

SD_COMPONENT(NitroExhauseEnable) {
  t.field("exhaust", &NitroExhauseEnable::exhaust);
}

}  // namespace sd
