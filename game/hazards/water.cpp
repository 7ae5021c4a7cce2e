#include "game/hazards/water.h"

#include "engine/physics/collider.h"
#include "engine/registry.h"
#include "game/play/game_manager.h"

namespace sd {

void water_Script_forparticle::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("TpsPlayer")) return;
  GameManager* gm = GameManager::instance.get();
  if (!gm) return;
  gm->failbyDrowninwater();
  if (GameObject* ripple = water_rippleEffect.get()) {
    ripple->setActive(true);
    ripple->transform().setPosition(other.gameObject().transform().position());
  }
}

void character_WaterCollision::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("forunparentcam")) return;
  if (GameObject* cam = child_camera.get()) cam->setParent(nullptr, true);
}

SD_COMPONENT(water_Script_forparticle) {
  t.field("water_rippleEffect", &water_Script_forparticle::water_rippleEffect);
}

SD_COMPONENT(character_WaterCollision) {
  t.field("child_camera", &character_WaterCollision::child_camera);
}

}  // namespace sd
