/*
 * Refills the shared nitro tank when the player's car touches a bottle, and registers the car's
 * part references and the handle's link for scene data.
 */
#include "game/vehicle/car_components.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/registry.h"
#include "game/vehicle/nitro_custom1.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

void CarComponents::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Nitro")) return;
  NitroCustom1* nitro = NitroCustom1::instance.get();
  if (!nitro) return;
  // The tank is the player's: an opponent's car taking a bottle fills nothing.
  const VehicleController* player = nitro->playerCar();
  // Objects are compared by address, which works because this component sits on the same object as
  // the controller. Without a player car the test is skipped and the refill goes ahead.
  if (player && &player->gameObject() != &gameObject()) return;
  nitro->resetNitro();
}

SD_COMPONENT(CarComponents) {
  t.field("handleTrigger", &CarComponents::handleTrigger);
  t.field("door", &CarComponents::door);
  t.field("sitPoint", &CarComponents::sitPoint);
  t.field("DoorClose_Sound", &CarComponents::DoorClose_Sound);
}

SD_COMPONENT(Player_CarComponent_Script) {
  t.field("Having_CarComponet", &Player_CarComponent_Script::Having_CarComponet);
}

}  // namespace sd
