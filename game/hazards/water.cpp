#include "game/hazards/water.h"

#include "engine/physics/collider.h"
#include "engine/registry.h"
#include "game/play/game_manager.h"

namespace sd {

namespace {
GameObject* bodyRoot(GameObject& o) {
  GameObject* r = &o;
  while (r->parent()) r = r->parent();
  return r;
}
}  // namespace

void water_Script_forparticle::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag("TpsPlayer")) return;
  GameObject* root = bodyRoot(other.gameObject());
  for (auto it = bodies_.begin(); it != bodies_.end(); ++it)
    if (it->root == root && --it->partsInside <= 0) {
      bodies_.erase(it);
      return;
    }
}

void water_Script_forparticle::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("TpsPlayer")) return;
  GameObject* root = bodyRoot(other.gameObject());
  std::erase_if(bodies_, [](const Body& b) { return !b.root; });
  for (Body& b : bodies_)
    if (b.root == root) {
      ++b.partsInside;
      return;  // another part of a body already in the water
    }
  bodies_.push_back({root, 1});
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
