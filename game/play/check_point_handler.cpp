#include "game/play/check_point_handler.h"

#include <cmath>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/physics/collider.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/play/game_manager.h"
#include "game/play/ui_manager.h"
#include "game/progress/progress.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

void spawnPickupEffect(const Ref<GameObject>& effectTemplate, const Transform& at) {
  if (!effectTemplate) return;
  GameObject& copy = effectTemplate->world().instantiate(*effectTemplate, at.position(),
                                                         glm::quat(1, 0, 0, 0), nullptr);
  copy.setActive(true);
}

void CheckPointHandler::onEnable() { collide_again = false; }

void CheckPointHandler::onStart() { audiosource = getComponent<AudioSource>(); }

void CheckPointHandler::onFrame() {
  if (!PlayerSpeed) return;
  const VehicleController* car = getComponent<VehicleController>();
  const float speed = car ? car->currentSpeed() : 0.0f;
  PlayerSpeed->text = std::to_string(static_cast<int>(std::trunc(speed))) + " ";
}

void CheckPointHandler::onTriggerEnter(Collider& other) {
  GameObject& hit = other.gameObject();
  GameManager* gm = GameManager::instance.get();

  if (hit.compareTag("Savepoint")) {
    if (CheckPointsound) CheckPointsound->Play();
    if (gm) {
      gm->checkPoint = &hit.transform();
      gm->VideoSavePosition = &hit.transform();
    }
    hit.setActive(false);
    if (UIManager* ui = UIManager::instance.get()) ui->EnablePositionSaved();
  }
  if (hit.compareTag("SmoothLanding")) transform().setRotation(hit.transform().rotation());
  if (hit.compareTag("Hearth")) {
    spawnPickupEffect(hearPickUpAfterEffect, hit.transform());
    progress::addToCounter(store(), progress::kTotalHealth, 1);
    hit.setActive(false);
    if (gm) gm->RewardHealth(1);
  }
  if (hit.compareTag("Star")) {
    spawnPickupEffect(starsPickUpAfterEffect, hit.transform());
    hit.setActive(false);
    if (gm) gm->RewardStars(10);
  }
  if (hit.compareTag("Nitro")) {
    spawnPickupEffect(nitroPickUpAfterEffect, hit.transform());
    hit.setActive(false);
    if (audiosource) audiosource->Play();
  }
  if (hit.compareTag("ChangeCamera") && !collide_again) {
    collide_again = true;
    if (gm) gm->EnableCimematicCamera();
    hit.setActive(false);
  }
}

SD_COMPONENT(CheckPointHandler) {
  t.field("hearPickUpAfterEffect", &CheckPointHandler::hearPickUpAfterEffect);
  t.field("starsPickUpAfterEffect", &CheckPointHandler::starsPickUpAfterEffect);
  t.field("nitroPickUpAfterEffect", &CheckPointHandler::nitroPickUpAfterEffect);
  t.field("collide_again", &CheckPointHandler::collide_again);
  t.field("audiosource", &CheckPointHandler::audiosource);
  t.field("CheckPointsound", &CheckPointHandler::CheckPointsound);
  t.field("PlayerSpeed", &CheckPointHandler::PlayerSpeed);
}

}  // namespace sd
