/*
 * Sets up a race level and carries out its completion, failure, respawn and rewards. Creation
 * reads the menu's level and vehicle choice, places the vehicle and starts the music; the first
 * frame reports the start. Completion and failure each do their camera work at once and leave the
 * rest to a routine that waits first. Respawns go through moveTo and then Reset, while rewards are
 * added to the store before the display is told. The UI manager is looked up at each use and may
 * be absent.
 */
#include "game/play/multi_level_game_manager.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/widgets.h"
#include "game/frontend/selection.h"
#include "game/play/level_controller.h"
#include "game/play/ui_manager.h"
#include "game/progress/progress.h"
#include "game/services/ad_initializer.h"
#include "game/services/rewarded_video.h"
#include "platform/analytics/analytics.h"
#include "platform/vehiclephysics/follow_camera.h"

namespace sd {
namespace {

// Added to the current height, so two Resets in a row raise the vehicle by 6.
constexpr float kResetLift = 3;
constexpr double kCompletionWait = 5;
constexpr double kFailWait = 0.1;
constexpr int kStartPlacement = 0;
constexpr int kCompletionPlacement = 4;
// Used twice on failure: for the interstitial and for asking whether a rewarded video is
// available.
constexpr int kVideoPlacement = 0;

// The index is zero-based and goes out as it is, so the first level is reported as "Level 0".
std::string levelText() { return "Level " + std::to_string(MainMenuSelection::levelIndex); }

// Accepts an unset reference, so callers can pass optional scene objects without a check of their
// own.
void show(const Ref<GameObject>& o, bool on) {
  if (o) o->setActive(on);
}

// Without a live facade this logs and returns, so the start, completion and failure steps go on
// without an advert.
void interstitial(int placement) {
  if (AdInitializer* ads = AdInitializer::instance.get())
    ads->showInter(placement);
  else
    logInfo("MultiLevelGameManager: no advert facade for placement " + std::to_string(placement));
}

}  // namespace

void MultiLevelGameManager::onCreate() {
  // The scale belongs to the engine, not to this object, and the cinematic cut lowers it, so it is
  // set back before play begins.
  engine().setTimeScale(1);
  // A reference, so the wrap below is written back to the shared choice: with 10 levels an index
  // of 10 becomes 0, and levelText and UnlockNextLevel then see 0.
  int& level = MainMenuSelection::levelIndex.ref();
  if (level >= static_cast<int>(levels.size())) level = 0;
  // Claimed before the vehicle check, so the instance is set even when creation stops there.
  instance.claim(this);
  const int vehicle = PlayerSelectionFields::selectedPlayerIndex;
  // An empty slot is turned down like an index out of range. Creation then ends with no level
  // object activated and no music started.
  if (vehicle < 0 || vehicle >= static_cast<int>(PlayerCars.size()) || !PlayerCars[vehicle]) {
    logError("MultiLevelGameManager: no vehicle " + std::to_string(vehicle));
    return;
  }
  player = PlayerCars[vehicle];
  // Still needed after the wrap, which lets a negative index through and gives 0 for an empty
  // list. Without a record the vehicle is activated where it stands.
  LevelController* lc = level >= 0 && level < static_cast<int>(levels.size()) ? levels[level].get() : nullptr;
  if (lc && lc->playerPosition) {
    player->transform().setPosition(lc->playerPosition->position());
    player->transform().setRotation(lc->playerPosition->rotation());
  }
  // Activated after it is placed, so whatever runs on activation finds the vehicle at the start
  // point already.
  player->setActive(true);
  if (lc) lc->gameObject().setActive(true);
  if (bgMusicSource && !bgMusic.empty()) {
    // The upper bound must be exclusive because the result indexes the list directly: with 3
    // tracks only 0 to 2 are valid.
    const int r = engine().random().range(0, static_cast<int>(bgMusic.size()));
    bgMusicSource->setClip(bgMusic[r]);
    bgMusicSource->Play();
  }
}

void MultiLevelGameManager::onDestroy() { instance.release(this); }

void MultiLevelGameManager::onStart() {
  Analytics::progression(ProgressionStatus::Start, levelText());
  interstitial(kStartPlacement);
}

void MultiLevelGameManager::onFrame() {
  if (input().getKeyDown(Key::K)) EnableCimematicCamera();
}

void MultiLevelGameManager::EnableCimematicCamera() {
  show(cinematicCamera, true);
  if (gameCamera) gameCamera->gameObject().setActive(false);
  // The delay counts in game time, so at a scale of 0.3 the 1 second cut lasts about 3.3 real
  // seconds.
  invoke(&MultiLevelGameManager::EnableDefaultCamera, kCinematicSeconds);
  engine().setTimeScale(kCinematicTimeScale);
}

void MultiLevelGameManager::EnableDefaultCamera() {
  engine().setTimeScale(1);
  // The camera comes back in mode 0 whatever mode it had before the cut.
  if (gameCamera) gameCamera->setMode(0);
  show(cinematicCamera, false);
  if (gameCamera) gameCamera->gameObject().setActive(true);
}

// --- completion and failure ---------------------------------------------------------

void MultiLevelGameManager::LevelCompleted() {
  show(fireWorks, true);
  if (gameCamera) {
    // Detached and left without a target, so the camera stops following while the vehicle may
    // still be rolling.
    gameCamera->transform().setParent(nullptr, true);
    gameCamera->setMode(0);
    gameCamera->setTarget(nullptr);
  }
  if (UIManager* ui = UIManager::instance.get()) show(ui->carControls, false);
  startRoutine(completed());
}

Routine MultiLevelGameManager::completed() {
  co_await seconds(kCompletionWait);
  // Looked up after the wait rather than before it, as the UI manager may have gone in the
  // meantime.
  if (UIManager* ui = UIManager::instance.get()) {
    // The effect has to sit outside the UI manager's own object, which is deactivated just below
    // and would hide it.
    show(ui->starsEffect, true);
    if (bgMusicSource) bgMusicSource->setMute(true);
    ui->gameObject().setActive(false);
  } else if (bgMusicSource) {
    bgMusicSource->setMute(true);
  }
  UnlockNextLevel();
  RewardCoins(kCompletionCoins);
  interstitial(kCompletionPlacement);
  Analytics::progression(ProgressionStatus::Complete, levelText());
}

void MultiLevelGameManager::LevelFailed() {
  // The camera lets go at once, while the panel follows 0.1 seconds later in the routine.
  if (gameCamera) gameCamera->setTarget(nullptr);
  startRoutine(failed());
}

Routine MultiLevelGameManager::failed() {
  co_await seconds(kFailWait);
  UIManager* ui = UIManager::instance.get();
  if (ui) show(ui->failedPanel, true);
  interstitial(kVideoPlacement);
  // The skip button can be pressed only while a rewarded video is available; without a Button
  // component nothing is changed.
  if (ui && ui->SkipLevelbtn)
    if (Button* skip = ui->SkipLevelbtn->getComponent<Button>()) skip->interactable = rewarded::available(kVideoPlacement);
  Analytics::progression(ProgressionStatus::Fail, levelText());
}

// --- putting the vehicle back -------------------------------------------------------------

void MultiLevelGameManager::Reset() {
  if (!player) return;
  Transform& t = player->transform();
  // Keeps the heading alone: angles of (20, 90, 170) become (0, 90, 0).
  t.setEulerAngles({0.0f, t.eulerAngles().y, 0.0f});
  t.setPosition(t.position() + glm::vec3(0.0f, kResetLift, 0.0f));
}

// Expects player and spot to be set, which both callers check first. The vehicle is inactive while
// it is moved, and Reset then drops the spot's tilt and adds the lift, so a spot at height 2 puts
// the vehicle at 5.
void MultiLevelGameManager::moveTo(const Ref<Transform>& spot) {
  player->setActive(false);
  player->transform().setPosition(spot->position());
  player->transform().setRotation(spot->rotation());
  player->setActive(true);
  Reset();
  if (UIManager* ui = UIManager::instance.get()) show(ui->positionRestored, true);
}

void MultiLevelGameManager::Respawn() {
  if (!player) return;
  if (!checkPoint) {
    logError("Respawn: no respawn point");
    return;
  }
  moveTo(checkPoint);
  // Cleared after the move, since moveTo reads this very reference. A second Respawn without a new
  // point logs an error and leaves the vehicle alone.
  checkPoint = nullptr;
}

void MultiLevelGameManager::RespawnReward() {
  if (!player) return;
  if (!VideoSavePosition) {
    logError("RespawnReward: no respawn point");
    return;
  }
  // The point is kept, so this respawn can be repeated from the same place.
  moveTo(VideoSavePosition);
}

// --- rewards ------------------------------------------------------------------------------------

void MultiLevelGameManager::UnlockNextLevel() {
  progress::unlockNextLevel(store(), MainMenuSelection::levelIndex.ref(), static_cast<int>(levels.size()));
}

void MultiLevelGameManager::RewardCoins(int val) {
  progress::addToCounter(store(), progress::kTotalCoins, val);
  if (UIManager* ui = UIManager::instance.get()) ui->UpdateStats();
}

void MultiLevelGameManager::RewardHealth(int val) {
  progress::addToCounter(store(), progress::kTotalHealth, val);
  UIManager::showCollected(&UIManager::heartCollecter);
}

// Stars are paid into the coin counter; what differs from RewardCoins is that a notice is shown in
// place of a display refresh.
void MultiLevelGameManager::RewardStars(int val) {
  progress::addToCounter(store(), progress::kTotalCoins, val);
  UIManager::showCollected(&UIManager::starCollecter);
}

// Fields and methods are registered under text names, so renaming a member must leave its string
// as it is, odd spellings included.
SD_COMPONENT(MultiLevelGameManager) {
  t.field("levels", &MultiLevelGameManager::levels);
  t.field("PlayerCars", &MultiLevelGameManager::PlayerCars);
  t.field("player", &MultiLevelGameManager::player);
  t.field("checkPoint", &MultiLevelGameManager::checkPoint);
  t.field("VideoSavePosition", &MultiLevelGameManager::VideoSavePosition);
  t.field("gameCamera", &MultiLevelGameManager::gameCamera);
  t.field("cinematicCamera", &MultiLevelGameManager::cinematicCamera);
  t.field("fireWorks", &MultiLevelGameManager::fireWorks);
  t.field("bgMusicSource", &MultiLevelGameManager::bgMusicSource);
  t.field("bgMusic", &MultiLevelGameManager::bgMusic);
  t.method("EnableCimematicCamera", &MultiLevelGameManager::EnableCimematicCamera);
  t.method("EnableDefaultCamera", &MultiLevelGameManager::EnableDefaultCamera);
  t.method("LevelCompleted", &MultiLevelGameManager::LevelCompleted);
  t.method("LevelFailed", &MultiLevelGameManager::LevelFailed);
  t.method("Reset", &MultiLevelGameManager::Reset);
  t.method("Respawn", &MultiLevelGameManager::Respawn);
  t.method("RespawnReward", &MultiLevelGameManager::RespawnReward);
  t.method("UnlockNextLevel", &MultiLevelGameManager::UnlockNextLevel);
  t.method("RewardCoins", &MultiLevelGameManager::RewardCoins);
  t.method("RewardHealth", &MultiLevelGameManager::RewardHealth);
  t.method("RewardStars", &MultiLevelGameManager::RewardStars);
}

}  // namespace sd
