#include "game/play/level_complete_script.h"

#include "engine/engine.h"
#include "engine/physics/collider.h"
#include "engine/registry.h"
#include "game/play/game_manager.h"
#include "game/play/ui_manager.h"
#include "game/vehicle/get_in_out_controller.h"
#include "platform/ads/ad_mediation.h"

namespace sd {

void LevelCompleteScript::onTriggerEnter(Collider& other) {
  if (isCompleted) return;
  GameObject& hit = other.gameObject();
  GameManager* gm = GameManager::instance.get();
  if (!gm) return;  // only the single-player scene has a level manager

  if (hit.compareTag("Finishcam")) {
    gm->LevelCompleted();
    isCompleted = true;
    return;
  }
  if (!hit.compareTag("Crash")) return;

  AdMediation* ads = AdMediation::instance();
  if (gm->checkPoint) {
    gm->Reset();
    gm->Respawn();
  } else if (ads && ads->isRewardedVideoAvailable(0) && gm->VideoSavePosition &&
             engine().internetReachable()) {
    if (UIManager* ui = UIManager::instance.get()) ui->OnWatchVideoReset();
  } else if (!isFailed) {
    gm->LevelFailed();
    isFailed = true;
    if (GetIn_OutController* c = GetIn_OutController::instance.get()) c->GetOutVehicle();
  }
}

SD_COMPONENT(LevelCompleteScript) {}

}  // namespace sd
