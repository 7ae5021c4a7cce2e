/*
 * Swaps the two cameras and slows the game on a tagged entry, then leaves the way back to a
 * routine that waits on game time.
 */
#include "game/hazards/action_camera.h"

#include "engine/engine.h"
#include "engine/physics/collider.h"
#include "engine/registry.h"

namespace sd {

void acioncam_Script::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Player")) return;
  // Each camera is tested by itself, so an unset one skips only its own switch.
  if (GameObject* cam = actioncam.get()) cam->setActive(true);
  if (GameObject* cam = playercamera.get()) cam->setActive(false);
  engine().setTimeScale(kSlowMotion);
  startRoutine(delayinreturn());
}

Routine acioncam_Script::delayinreturn() {
  co_await seconds(kCutLength);
  if (GameObject* cam = actioncam.get()) cam->setActive(false);
  if (GameObject* cam = playercamera.get()) cam->setActive(true);
  engine().setTimeScale(1);
}

SD_COMPONENT(acioncam_Script) {
  t.field("actioncam", &acioncam_Script::actioncam);
  t.field("playercamera", &acioncam_Script::playercamera);
}

}  // namespace sd
