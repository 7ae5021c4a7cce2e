// MultiLevelGameManager: the level manager of the race scene ("MultiplayerScene").
//
// At creation it places the chosen vehicle on the race scene's start record,
// activates it and then the record's object, and starts a random music track; at
// its first frame it reports the start to analytics and asks for an interstitial.
// The K key cuts to the cinematic camera in slow motion for 1 s of game time.
// It also offers the completion, failure, respawn and reward operations of a
// level; in the race scene as it ships the race ends through the race manager
// and pays through MultiLevelPlayerCars::GameComplete, so nothing calls them.
//
// The live manager is MultiLevelGameManager::instance (null once destroyed).
#pragma once

#include <memory>
#include <vector>

#include "engine/handle.h"
#include "engine/instance.h"
#include "engine/object.h"

namespace sd {

class AudioClip;
class AudioSource;
class FollowCamera;
class LevelController;

class MultiLevelGameManager : public Component {
 public:
  static constexpr float kCinematicSeconds = 1.0f;  // game time
  static constexpr float kCinematicTimeScale = 0.3f;
  static constexpr int kCompletionCoins = 10000;

  std::vector<Ref<LevelController>> levels;  // indexed by levelIndex
  std::vector<Ref<GameObject>> PlayerCars;   // the menu's vehicle order, all inactive
  Ref<GameObject> player;                    // the vehicle placed at creation

  static constexpr Instance<MultiLevelGameManager> instance{};

  Ref<Transform> checkPoint;         // used once by Respawn
  Ref<Transform> VideoSavePosition;  // used by RespawnReward
  Ref<FollowCamera> gameCamera;
  Ref<GameObject> cinematicCamera;
  Ref<GameObject> fireWorks;  // optional
  Ref<AudioSource> bgMusicSource;
  std::vector<std::shared_ptr<AudioClip>> bgMusic;

  void EnableCimematicCamera();
  void EnableDefaultCamera();
  void LevelCompleted();
  void LevelFailed();
  // Stands the vehicle up where it is (pitch and roll cleared), 3 units higher.
  void Reset();
  void Respawn();
  void RespawnReward();
  void UnlockNextLevel();
  void RewardCoins(int val);
  void RewardHealth(int val);
  void RewardStars(int val);

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  Routine completed();
  Routine failed();
  void moveTo(const Ref<Transform>& spot);
};

}  // namespace sd
