/*
 * Serves the race manager with the vehicles, track containers and scene objects held in this
 * record, and pays the win reward. Track lookups go by index and give null outside the list. For
 * the reward, setPlayerWon has to come before gameComplete, which pays at most once while the
 * flags are left to this class. Restarting goes through the loading screen with the active scene's
 * own name.
 */
#include "game/play/multi_level_player_cars.h"

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "game/frontend/selection.h"
#include "game/play/check_point_handler.h"
#include "game/play/level_complete_script.h"
#include "game/play/scene_loading.h"
#include "game/play/ui_manager.h"
#include "game/progress/progress.h"
#include "game/vehicle/car_components.h"

namespace sd {

void MultiLevelPlayerCars::onCreate() { instance.claim(this); }

void MultiLevelPlayerCars::onDestroy() { instance.release(this); }

void MultiLevelPlayerCars::RestartRace() {
  showLoadingScreen(loadingScreen.get(), engine().scenes().activeScene());
}

void MultiLevelPlayerCars::GameComplete() {
  // A call without a win returns before touching either flag, so a win recorded later is still
  // paid.
  if (!compflagonce || !PlayerWon) return;
  compflagonce = false;
  PlayerWon = false;
  const int32_t coins = store().getInt(progress::kTotalCoins, 0);
  // Adds to the stored total, which counts as 0 when there is none: 1200 coins become 6200.
  store().setMany({{std::string(progress::kTotalCoins), StoreValue(coins + kRaceWinCoins)}});
  if (UIManager* ui = UIManager::instance.get()) ui->UpdateStats();
}

// Empty slots stay in the list as null, so positions keep matching playerCarIndex.
std::vector<GameObject*> MultiLevelPlayerCars::raceCars() const {
  std::vector<GameObject*> out;
  for (auto& c : PlayerCars) out.push_back(c.get());
  return out;
}

// Passed on as chosen in the menu, with no check against the size of PlayerCars.
int MultiLevelPlayerCars::playerCarIndex() const { return PlayerSelectionFields::selectedPlayerIndex; }

namespace {
// Turns a negative or too large track number into null instead of reading outside the list.
Transform* at(const std::vector<Ref<Transform>>& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[i].get() : nullptr;
}
}  // namespace

Transform* MultiLevelPlayerCars::trackPath(int t) const { return at(pathContainer, t); }
Transform* MultiLevelPlayerCars::trackGrid(int t) const { return at(spawnpointContainer, t); }
Transform* MultiLevelPlayerCars::trackCheckpoints(int t) const { return at(checkpointContainer, t); }
AudioSource* MultiLevelPlayerCars::hostStartSound() const { return startSound.get(); }

// Meant for opponents alone: the player's car would lose its pickups and its finish report here.
void MultiLevelPlayerCars::prepareOpponent(GameObject& car) {
  // An opponent has no driver to get in, takes no pickups for the player,
  // reports no finish or crash to the level and meets no aircraft to blow up
  // (its door and bumper triggers would only cost contact tests every step).
  for (Component* c : car.getComponents<CarComponents>()) c->setEnabled(false);
  for (Component* c : car.getComponents<CheckPointHandler>()) c->setEnabled(false);
  for (Component* c : car.getComponents<LevelCompleteScript>()) c->setEnabled(false);
  for (GameObject* child : car.children())
    if (child->compareTag("HandleTrigger") || child->compareTag("Blast")) child->setActive(false);
}

SD_COMPONENT(MultiLevelPlayerCars) {
  t.field("PlayerCars", &MultiLevelPlayerCars::PlayerCars);
  t.field("Wineffects", &MultiLevelPlayerCars::Wineffects);
  t.field("CarControlsBtn", &MultiLevelPlayerCars::CarControlsBtn);
  t.field("pathContainer", &MultiLevelPlayerCars::pathContainer);
  t.field("spawnpointContainer", &MultiLevelPlayerCars::spawnpointContainer);
  t.field("checkpointContainer", &MultiLevelPlayerCars::checkpointContainer);
  t.field("startSound", &MultiLevelPlayerCars::startSound);
  t.field("loadingScreen", &MultiLevelPlayerCars::loadingScreen);
  // This flag and the next are registered too, so scene data can override their defaults.
  t.field("compflagonce", &MultiLevelPlayerCars::compflagonce);
  t.field("PlayerWon", &MultiLevelPlayerCars::PlayerWon);
  t.method("RestartRace", &MultiLevelPlayerCars::RestartRace);
  t.method("GameComplete", &MultiLevelPlayerCars::GameComplete);
}

}  // namespace sd
