// MultiLevelPlayerCars: the race scene's record for the race manager beside it
// (on the same object): the vehicles, the per-track containers, the race
// controls, the start sound, the win effect and the loading screen, and the
// one-off reward for a race won in first place.
//
// The three container lists follow the menu's track order ("TrackIndex"); the
// parent of each checkpoint container is that track's root object.
//
// The live record is MultiLevelPlayerCars::instance (null once destroyed).
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/instance.h"
#include "platform/racing/race_host.h"

namespace sd {

class AudioSource;

class MultiLevelPlayerCars : public RaceHost {
 public:
  static constexpr int kRaceWinCoins = 5000;

  std::vector<Ref<GameObject>> PlayerCars;  // the menu's vehicle order
  Ref<GameObject> Wineffects;
  Ref<GameObject> CarControlsBtn;
  std::vector<Ref<Transform>> pathContainer;
  std::vector<Ref<Transform>> spawnpointContainer;
  std::vector<Ref<Transform>> checkpointContainer;
  Ref<AudioSource> startSound;
  Ref<GameObject> loadingScreen;  // carries the loading screen (LoadingBarScript)

  static constexpr Instance<MultiLevelPlayerCars> instance{};

  bool compflagonce = true;  // the race-win reward has not been paid yet
  bool PlayerWon = false;    // the player finished the race in first place

  // Shows the loading screen set to load this scene again.
  void RestartRace();
  // Pays the race-win reward, once per load of the scene, when the player won.
  void GameComplete();

  void onCreate() override;
  void onDestroy() override;

  // --- RaceHost ---
  std::vector<GameObject*> raceCars() const override;
  int playerCarIndex() const override;
  Transform* trackPath(int track) const override;
  Transform* trackGrid(int track) const override;
  Transform* trackCheckpoints(int track) const override;
  int trackCount() const override { return static_cast<int>(checkpointContainer.size()); }
  GameObject* hostWinEffects() const override { return Wineffects.get(); }
  GameObject* hostCarControls() const override { return CarControlsBtn.get(); }
  AudioSource* hostStartSound() const override;
  GameObject* hostLoadingScreen() const override { return loadingScreen.get(); }
  void setPlayerWon(bool won) override { PlayerWon = won; }
  void gameComplete() override { GameComplete(); }
  void restartRace() override { RestartRace(); }
  void prepareOpponent(GameObject& car) override;
};

}  // namespace sd
