// GameManager: the level manager of the single-player scene ("RunnerScene").
//
// The scene holds every level (inactive roots with a LevelController) and every
// selectable vehicle (inactive objects). At creation the manager activates the
// level chosen in the menu, stands the chosen vehicle on its start point, puts the
// driver at the vehicle's door handle, dresses the driver, takes the vehicle's
// camera children and starts a random music track. At its first frame it reports
// the level start and asks the driver to get in. While the level runs it swaps the
// follow camera for cinematic cameras in slow motion, puts the vehicle back on the
// course after a crash, and runs the end of the level: the completion sequence
// with its reward, and the failure with the driver thrown out as a ragdoll.
//
// Timeline after the finish (game seconds): 0 controls hidden, camera stops
// following, fireworks; 2 cut-scene on, music and water muted; 7 completion
// screen, next level unlocked, T + 1000 coins and 5 hearts, analytics complete.
// After a crash that fails the level: 0 ragdoll and death sound; the fail panel
// follows 3 s after whichever comes first, the 5 s timer or the driver's body
// drowning; the later one is ignored. LevelFailed acts once per level load, and
// a level that has ended one way cannot end the other (level_phase.h).
//
// Scene requirements: every vehicle in PlayerCars has children 5, 6, 7 (cinematic
// cameras) and 8 (seat camera), a RigidBody and a CarComponents record; once the
// chosen vehicle is active exactly one active object is tagged "HandleTrigger".
// The manager must not sit on the UIManager's object (the completion hides that
// object, which would end the manager's routines).
//
// The live manager is GameManager::instance (null once it is destroyed).
#pragma once

#include <memory>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"
#include "game/play/level_phase.h"
#include "game/vehicle/level_in_play.h"

namespace sd {

class AudioClip;
class AudioSource;
class FollowCamera;
class LevelController;
struct Material;
class MeshRenderer;
class UIManager;

class GameManager : public LevelInPlay {
 public:
  // --- scene fields, in declaration order ---
  Ref<GameObject> cutscenedrift;  // cut-scene shown in the completion sequence
  std::vector<Ref<LevelController>> levels;  // in level order, all inactive
  std::vector<Ref<GameObject>> PlayerCars;   // in the menu's vehicle order, all inactive
  Ref<GameObject> player;                    // the vehicle in play (set at creation)
  Ref<GameObject> TpsPlayer;                 // the third-person driver character
  std::vector<std::shared_ptr<Material>> AllCharacterTextyres;  // one per character
  Ref<MeshRenderer> TpsPlayermesh;           // the driver's body mesh
  float defaultCameradelay = 3.0f;           // game seconds a cinematic camera stays

  static constexpr Instance<GameManager> instance{};

  // The last save point reached and not yet used for a respawn (none after one).
  Ref<Transform> checkPoint;
  // The last save point reached; kept after respawns (the video respawn's spot).
  Ref<Transform> VideoSavePosition;
  Ref<FollowCamera> gameCamera;  // the follow camera of the driven car
  Ref<GameObject> cinematicCamera1, cinematicCamera2, cinematicCamera3;  // children 5, 6, 7
  Ref<GameObject> sitCamera;     // child 8: shown while the driver sits down
  Ref<GameObject> fireWorks;     // optional celebration effect
  Ref<AudioSource> bgMusicSource;
  Ref<AudioSource> oceaon_watersound;
  std::vector<std::shared_ptr<AudioClip>> bgMusic;  // one is drawn per level load
  int levelno = 0;     // level forced in test mode
  int playerno = 0;    // vehicle forced in test mode
  bool TestMode = false;

  // --- how the level stands (game/play/level_phase.h) ---
  LevelPhase phase() const { return state_.phase; }
  bool isCompleted() const { return state_.phase == LevelPhase::Completed; }  // the finish was reached
  bool isPaused() const { return state_.paused; }  // the pause panel is open
  // The fail routine was started by the driver's body drowning / by the timer.
  bool failed_by_drowned() const { return state_.phase == LevelPhase::FailedByDrowning; }
  bool failed_by_Invoke() const { return state_.phase == LevelPhase::FailedByTimer; }
  // Moves the level on by `e`; false (and logged when it matters) when the
  // event does not act in the level's current phase.
  bool advance(LevelEvent e);

  // --- level set-up and cameras ---
  void GetInVehicleCall();
  // Shows the seat camera for 3 s of game time.
  void SitinCameraON() override;
  void delayinSitCam_off();
  // Cuts to a random cinematic camera at time scale 0.3 for defaultCameradelay
  // game seconds.
  void EnableCimematicCamera();
  void EnableDefaultCamera();
  // Stands the vehicle up where it is: pitch and roll cleared, 3 units higher,
  // physics on.
  void Reset();
  // Back to the last save point, once per save point.
  void Respawn();

  // --- outcome and rewards ---
  void LevelCompleted();
  void LevelFailed();
  void failed_incase_playernotdrowned();
  void failbyDrowninwater();
  void UnlockNextLevel();
  void RewardCoins(int val);   // val coins and 5 hearts
  void RewardHealth(int val);  // refresh and notice only: the pickup paid already
  void RewardStars(int val);   // val coins
  void RespawnReward();        // the video respawn at the last save point

  bool holdsDrivingControls() const override { return isCompleted() || isPaused(); }

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onFrame() override;

 private:
  Routine completed();
  Routine failed();

  Ref<AudioSource> diesound;  // the driver's own source, played on death
  LevelState state_;          // a fresh level load starts Playing, not paused
};

}  // namespace sd
