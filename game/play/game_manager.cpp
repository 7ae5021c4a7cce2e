#include "game/play/game_manager.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/ui/widgets.h"
#include "game/play/level_controller.h"
#include "game/play_state.h"
#include "game/play/ui_manager.h"
#include "game/progress/progress.h"
#include "game/runs/level_run.h"
#include "game/services/rewarded_video.h"
#include "game/vehicle/car_components.h"
#include "game/vehicle/get_in_out_controller.h"
#include "platform/analytics/analytics.h"
#include "platform/character/orbit_camera.h"
#include "platform/character/ragdoll.h"
#include "platform/vehiclephysics/follow_camera.h"

namespace sd {
namespace {

constexpr double kSitCameraSeconds = 3;
constexpr float kCinematicTimeScale = 0.3f;
constexpr float kResetLift = 3;
constexpr double kCutSceneWait = 2;
constexpr double kCutSceneLength = 5;
constexpr double kFailFallbackDelay = 5;
constexpr double kFailPanelWait = 3;
constexpr int kDeathEffectChild = 3;
constexpr int kVideoPlacement = 0;

std::string levelText() { return "Level " + std::to_string(playState().levelIndex); }

void show(const Ref<GameObject>& o, bool on) {
  if (o) o->setActive(on);
}

GameObject* childOf(GameObject& o, int i) {
  GameObject* c = o.child(i);
  if (!c) logError("'" + o.path() + "' has no child " + std::to_string(i));
  return c;
}

}  // namespace

// --- set-up ---------------------------------------------------------------------

void GameManager::onCreate() {
  instance.claim(this);
  LevelInPlay::instance.claim(this);
  engine().setTimeScale(1);

  int& level = playState().levelIndex;
  if (level >= static_cast<int>(levels.size())) level = 0;
  if (TestMode) {
    level = levelno;
    playState().selectedPlayerIndex = playerno;
  }
  const int vehicle = playState().selectedPlayerIndex;
  if (level < 0 || level >= static_cast<int>(levels.size()) || !levels[level]) {
    logError("GameManager: no level " + std::to_string(level));
    return;
  }
  if (vehicle < 0 || vehicle >= static_cast<int>(PlayerCars.size()) || !PlayerCars[vehicle]) {
    logError("GameManager: no vehicle " + std::to_string(vehicle));
    return;
  }
  LevelController& lc = *levels[level];
  player = PlayerCars[vehicle];
  if (lc.playerPosition) {
    player->transform().setPosition(lc.playerPosition->position());
    player->transform().setRotation(lc.playerPosition->rotation());
  }

  lc.gameObject().setActive(true);
  player->setActive(true);
  show(TpsPlayer, true);

  if (TpsPlayer) {
    if (GameObject* handle = world().findWithTag("HandleTrigger"))
      TpsPlayer->transform().setPosition(handle->transform().position());
    else
      logError("GameManager: no active object tagged HandleTrigger");
  }

  const int character = playState().selectedCharacterIndex;
  if (TpsPlayermesh && character >= 0 && character < static_cast<int>(AllCharacterTextyres.size()))
    TpsPlayermesh->setSharedMaterial(0, AllCharacterTextyres[character]);
  else
    logError("GameManager: no material for character " + std::to_string(character));

  sitCamera = childOf(*player, 8);
  cinematicCamera1 = childOf(*player, 5);
  cinematicCamera2 = childOf(*player, 6);
  cinematicCamera3 = childOf(*player, 7);

  if (bgMusicSource && !bgMusic.empty()) {
    const int r = engine().random().range(0, static_cast<int>(bgMusic.size()));
    bgMusicSource->setClip(bgMusic[r]);
    bgMusicSource->Play();
  }
}

void GameManager::onEnable() { advance(LevelEvent::Enable); }

bool GameManager::advance(LevelEvent e) {
  const LevelTransition t = nextLevelState(state_, e);
  state_ = t.to;
  if (t.verdict == Verdict::Taken) return true;
  // The two fail paths racing and the pause flag are everyday: only what a
  // caller asked in vain is worth a line.
  if (e == LevelEvent::Crash || t.verdict == Verdict::Refused)
    logInfo(std::string("GameManager: ") + toString(e) + (t.verdict == Verdict::Refused ? " refused" : " ignored") +
            " while " + toString(state_.phase) + ": " + t.why);
  return false;
}

void GameManager::onStart() {
  Analytics::progression(ProgressionStatus::Start, levelText());
  GetInVehicleCall();
}

void GameManager::onFrame() {
  // Debug key; the cut would set the time scale to 0.3 behind an open pause panel.
  if (input().getKeyDown(Key::K) && !isPaused()) EnableCimematicCamera();
}

void GameManager::GetInVehicleCall() {
  if (GetIn_OutController* c = GetIn_OutController::instance.get()) c->GetInVehicle();
}

// --- cameras --------------------------------------------------------------------

void GameManager::SitinCameraON() {
  show(sitCamera, true);
  invoke(&GameManager::delayinSitCam_off, kSitCameraSeconds);
}

void GameManager::delayinSitCam_off() { show(sitCamera, false); }

void GameManager::EnableCimematicCamera() {
  switch (engine().random().range(0, 3)) {
    case 0: show(cinematicCamera1, true); break;
    case 1: show(cinematicCamera2, true); break;
    default: show(cinematicCamera3, true); break;
  }
  if (gameCamera) gameCamera->gameObject().setActive(false);
  invoke(&GameManager::EnableDefaultCamera, defaultCameradelay);
  engine().setTimeScale(kCinematicTimeScale);
}

void GameManager::EnableDefaultCamera() {
  engine().setTimeScale(1);
  if (gameCamera) gameCamera->setMode(0);
  show(cinematicCamera1, false);
  show(cinematicCamera2, false);
  show(cinematicCamera3, false);
  if (gameCamera) gameCamera->gameObject().setActive(true);
}

// --- putting the vehicle back -------------------------------------------------

void GameManager::Reset() {
  if (!player) return;
  Transform& t = player->transform();
  t.setEulerAngles({0.0f, t.eulerAngles().y, 0.0f});
  t.setPosition(t.position() + glm::vec3(0.0f, kResetLift, 0.0f));
  if (auto* rb = player->getComponent<RigidBody>()) rb->setKinematic(false);
}

void GameManager::Respawn() {
  if (!player) return;
  if (!checkPoint) {
    logError("Respawn: no save point to go back to");
    return;
  }
  if (auto* rb = player->getComponent<RigidBody>()) rb->setKinematic(true);
  player->transform().setPosition(checkPoint->position());
  player->transform().setRotation(checkPoint->rotation());
  Reset();
  checkPoint = nullptr;
  if (UIManager* ui = UIManager::instance.get()) show(ui->positionRestored, true);
}

// --- completion -----------------------------------------------------------------

void GameManager::LevelCompleted() {
  if (!advance(LevelEvent::Finish)) return;
  if (LevelRun* run = LevelRun::instance.get()) run->finishRun();
  show(fireWorks, true);
  if (gameCamera) {
    gameCamera->transform().setParent(nullptr, true);
    gameCamera->setTarget(nullptr);
  }
  if (UIManager* ui = UIManager::instance.get()) show(ui->carControls, false);
  startRoutine(completed());
}

Routine GameManager::completed() {
  co_await seconds(kCutSceneWait);
  if (bgMusicSource) bgMusicSource->setMute(true);
  if (oceaon_watersound) oceaon_watersound->setMute(true);
  show(cutscenedrift, true);
  if (gameCamera) gameCamera->gameObject().setActive(false);
  co_await seconds(kCutSceneLength);
  show(cutscenedrift, false);
  UIManager* ui = UIManager::instance.get();
  if (ui) {
    show(ui->starsEffect, true);
    ui->gameObject().setActive(false);
  }
  {
    // The level, the coins, the hearts and the best time are saved together or
    // not at all: a kill in between must neither lose the reward nor let a
    // replay pay it twice.
    Store::Transaction pay(store());
    UnlockNextLevel();
    if (ui) ui->rewarded();
    RewardCoins((ui ? ui->timerewardcustom : 0) + progress::kLevelBaseReward);
    if (LevelRun* run = LevelRun::instance.get()) run->saveRecord();
  }
  Analytics::progression(ProgressionStatus::Complete, levelText());
}

void GameManager::UnlockNextLevel() {
  progress::unlockNextLevel(store(), playState().levelIndex, static_cast<int>(levels.size()));
}

void GameManager::RewardCoins(int val) {
  {
    Store::Transaction pay(store());
    progress::addToCounter(store(), progress::kTotalCoins, val);
    progress::addToCounter(store(), progress::kTotalHealth, progress::kLevelHearts);
  }
  if (UIManager* ui = UIManager::instance.get()) ui->UpdateStats();
}

void GameManager::RewardHealth(int) {
  UIManager::showCollected(&UIManager::heartCollecter);
}

void GameManager::RewardStars(int val) {
  progress::addToCounter(store(), progress::kTotalCoins, val);
  UIManager::showCollected(&UIManager::starCollecter);
}

// --- failure --------------------------------------------------------------------

void GameManager::LevelFailed() {
  // A level fails once: a later crash or a declined offer must not throw the
  // driver out again, replay the death or report a second failure; and a
  // completed level does not fail.
  if (!advance(LevelEvent::Crash)) return;
  if (gameCamera) gameCamera->setTarget(nullptr);
  GetIn_OutController* controller = GetIn_OutController::instance.get();
  if (controller) controller->GetOutVehicle();

  // The seated driver is the first child of the seat. A driver who is not in the
  // car (still walking, or already out) has nothing to throw out.
  GameObject* driver = nullptr;
  if (player)
    if (CarComponents* car = player->getComponent<CarComponents>())
      if (car->sitPoint && car->sitPoint->childCount() > 0)
        driver = &car->sitPoint->child(0)->gameObject();
  if (driver) {
    diesound = driver->getComponent<AudioSource>();
    if (GameObject* effect = driver->child(kDeathEffectChild)) effect->setActive(true);
  } else {
    logError("LevelFailed: no driver in the seat");
  }
  if (controller && controller->playerCamera)
    controller->playerCamera->gameObject().setActive(false);
  if (driver) {
    if (Ragdoll* body = driver->getComponent<Ragdoll>()) body->activate();
    if (diesound) diesound->Play();
  }
  invoke(&GameManager::failed_incase_playernotdrowned, kFailFallbackDelay);
}

void GameManager::failed_incase_playernotdrowned() {
  if (advance(LevelEvent::FailTimer)) startRoutine(failed());
}

void GameManager::failbyDrowninwater() {
  if (advance(LevelEvent::Drown)) startRoutine(failed());
}

Routine GameManager::failed() {
  co_await seconds(kFailPanelWait);
  if (oceaon_watersound) oceaon_watersound->setMute(true);
  if (UIManager* ui = UIManager::instance.get()) {
    show(ui->failedPanel, true);
    if (ui->SkipLevelbtn)
      if (Button* skip = ui->SkipLevelbtn->getComponent<Button>()) {
        skip->interactable = rewarded::available(kVideoPlacement);
      }
  }
  Analytics::progression(ProgressionStatus::Fail, levelText());
}

void GameManager::RespawnReward() {
  if (!player) return;
  if (!VideoSavePosition) {
    logError("RespawnReward: no save point to go back to");
    return;
  }
  player->setActive(false);
  player->transform().setPosition(VideoSavePosition->position());
  player->transform().setRotation(VideoSavePosition->rotation());
  player->setActive(true);
  Reset();
  if (UIManager* ui = UIManager::instance.get()) show(ui->positionRestored, true);
}

SD_COMPONENT(GameManager) {
  t.field("cutscenedrift", &GameManager::cutscenedrift);
  t.field("levels", &GameManager::levels);
  t.field("PlayerCars", &GameManager::PlayerCars);
  t.field("player", &GameManager::player);
  t.field("TpsPlayer", &GameManager::TpsPlayer);
  t.field("AllCharacterTextyres", &GameManager::AllCharacterTextyres);
  t.field("TpsPlayermesh", &GameManager::TpsPlayermesh);
  t.field("defaultCameradelay", &GameManager::defaultCameradelay);
  t.field("checkPoint", &GameManager::checkPoint);
  t.field("VideoSavePosition", &GameManager::VideoSavePosition);
  t.field("gameCamera", &GameManager::gameCamera);
  t.field("cinematicCamera1", &GameManager::cinematicCamera1);
  t.field("cinematicCamera2", &GameManager::cinematicCamera2);
  t.field("cinematicCamera3", &GameManager::cinematicCamera3);
  t.field("sitCamera", &GameManager::sitCamera);
  t.field("fireWorks", &GameManager::fireWorks);
  t.field("bgMusicSource", &GameManager::bgMusicSource);
  t.field("oceaon_watersound", &GameManager::oceaon_watersound);
  t.field("bgMusic", &GameManager::bgMusic);
  t.field("levelno", &GameManager::levelno);
  t.field("playerno", &GameManager::playerno);
  t.field("TestMode", &GameManager::TestMode);
  t.method("GetInVehicleCall", &GameManager::GetInVehicleCall);
  t.method("SitinCameraON", &GameManager::SitinCameraON);
  t.method("delayinSitCam_off", &GameManager::delayinSitCam_off);
  t.method("EnableCimematicCamera", &GameManager::EnableCimematicCamera);
  t.method("EnableDefaultCamera", &GameManager::EnableDefaultCamera);
  t.method("Reset", &GameManager::Reset);
  t.method("Respawn", &GameManager::Respawn);
  t.method("LevelCompleted", &GameManager::LevelCompleted);
  t.method("LevelFailed", &GameManager::LevelFailed);
  t.method("failed_incase_playernotdrowned", &GameManager::failed_incase_playernotdrowned);
  t.method("failbyDrowninwater", &GameManager::failbyDrowninwater);
  t.method("UnlockNextLevel", &GameManager::UnlockNextLevel);
  t.method("RewardCoins", &GameManager::RewardCoins);
  t.method("RewardHealth", &GameManager::RewardHealth);
  t.method("RewardStars", &GameManager::RewardStars);
  t.method("RespawnReward", &GameManager::RespawnReward);
}

}  // namespace sd
