// RaceManager: runs one race in a scene: sets it up from the RaceHost beside it
// and the chosen track, puts the cars on the grid, counts down, drives the
// computer cars, keeps the interface current, ends the race and shows the
// results. Buttons bind to onPause, onResume, onRestart and onMenu.
//
// At creation, in this order: take the RaceHost on this object and its cars;
// write "PlayerVehicle" = the object name of the player's car; read "TrackIndex"
// (absent = 0) as t; use the host's path, spawn-point and checkpoint containers
// of track t; activate the checkpoint container's parent (the track's root, with
// its RaceTrack); then, when loadSettings is on, load the race settings
// (race_settings.h). The cars go on the grid at the first frame, when every
// object of the scene is set up.
//
// The host's controls, start sound and screens:
//   countdown starts       car controls hidden, start sound
//   counting begins ("3")  car controls shown; the start sound at every count
//   racing                 car controls shown
//   paused, finished, the player knocked out: car controls hidden
//   race over              win effects shown, then the finished phase; after
//                          finishedSeconds the results, and for every race type
//                          but drift: setPlayerWon(player's rank == 1), gameComplete()
//   Menu                   the host's loading screen shown (it loads the scene
//                          configured on it)
//
// Events (type "race"): {"event":"phase","phase":"countdown"} at every phase
// change; {"event":"lap","car":i,"name":..,"lap":n}; {"event":"checkpoint",
// "car":i,"name":..,"index":k}; {"event":"knockout","car":i,"name":..}; and one
// {"event":"results","cars":[{"rank","name","vehicle","time","out","player"}]}.
// Car i is the i-th car of the grid order (pole first).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "platform/racing/computer_driver.h"
#include "platform/racing/race.h"
#include "platform/racing/race_settings.h"

namespace sd {

class FollowCamera;
class RaceHost;
class RaceInterface;
class RaceTrack;
class VehicleController;

class RaceManager : public Component {
 public:
  Ref<RaceInterface> interface;
  Ref<FollowCamera> followCamera;  // follows the player's car
  bool loadSettings = true;        // read the race settings from the store
  // Used when loadSettings is off.
  std::string raceType = "Circuit";
  int opponents = 5;
  int laps = 3;
  int difficulty = 1;
  float gridSeconds = 1.0f;
  float countSeconds = 1.0f;  // one count of 3-2-1-GO
  float finishedSeconds = 3.0f;
  float eliminationInterval = 25.0f;
  std::vector<std::string> driverNames;   // the player first, then the opponents
  std::vector<std::string> vehicleNames;  // shown names, in the host's car order

  RaceManager();
  ~RaceManager() override;

  void onPause();
  void onResume();
  void onRestart();
  void onMenu();

  // --- for the game, tools and tests ---
  const Race* race() const { return race_.get(); }
  int trackIndex() const { return track_; }
  const RaceSettings& settings() const { return settings_; }
  GameObject* carObject(int i) const;
  int carCount() const { return static_cast<int>(cars_.size()); }
  // The race ended now (the results follow); for tests that rank cars by hand.
  void endRace();

  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  struct Car {
    Ref<GameObject> object;
    Ref<VehicleController> controller;
    ComputerDriver driver;
    bool computer = true;  // opponents and, with the autopilot, the player
    int hostIndex = 0;
  };
  void setUp();
  void placeOnGrid();
  void enter(RacePhase p);
  void showControls(bool on);
  void playStart();
  void driveCars(float dt);
  void handle(const std::vector<RaceNews>& news);
  void showResults();
  void emitPhase();
  void updateHud();

  RaceHost* host_ = nullptr;
  const RaceTrack* trackData_ = nullptr;
  std::vector<Ref<GameObject>> hostCars_;
  int track_ = 0;
  int playerHost_ = 0;
  Ref<Transform> path_, spawns_, checkpoints_;
  RaceSettings settings_;
  std::unique_ptr<Race> race_;
  std::vector<Car> cars_;
  int lastCount_ = -1;
  bool resultsShown_ = false;
  bool placed_ = false;
  bool missedShown_ = false;
};

}  // namespace sd
