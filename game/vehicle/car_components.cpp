#include "game/vehicle/car_components.h"

#include "engine/audio/audio_source.h"
#include "engine/registry.h"

namespace sd {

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
