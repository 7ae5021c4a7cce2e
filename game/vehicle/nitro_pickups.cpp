/*
 * Turns trigger hits by colliders tagged "Player" into presses and refills of the live nitro
 * control, and registers both components.
 */
#include "game/vehicle/nitro_pickups.h"

#include "engine/engine.h"
#include "engine/physics/collider.h"
#include "engine/registry.h"
#include "game/vehicle/nitro_custom.h"

namespace sd {

void NitroActivator_Script::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  logInfo("player collided................................");
  if (NitroCustom* n = NitroCustom::instance.get()) n->onButtonDown();
  // Outside the null check, so the delayed call is scheduled even with no control alive.
  invoke(&NitroActivator_Script::resetbool, kRefillDelay);
}

void NitroActivator_Script::resetbool() {
  logInfo("auto reset once...............................True");
  // Looked up again, since the control may have gone during the delay.
  if (NitroCustom* n = NitroCustom::instance.get()) n->resetNitro();
}

void NitroRefiller::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  NitroCustom* n = NitroCustom::instance.get();
  if (!n) return;
  n->resetNitro();
  GameObject* root = gameObject().parent();
  (root ? *root : gameObject()).setActive(false);
}

SD_COMPONENT(NitroActivator_Script) {
  t.method("resetbool", &NitroActivator_Script::resetbool);
}
SD_COMPONENT(NitroRefiller) {}

}  // namespace sd
