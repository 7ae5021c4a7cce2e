// A small single-player scene for the tests of the level and the driver: ten
// levels, four cars (a prefab with the camera children 5-8, a door handle
// trigger, door and seat), the driver character with the game's animator, the
// HUD with every UIManager reference, the get-in/out controller, the follow and
// on-foot cameras, the loading screen and a fake advert mediation. It is written
// into a temporary content folder as "RunnerScene" (with an empty "MainMenu"),
// so the level's own leaving buttons really reload it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/assets.h"
#include "engine/gfx/material.h"
#include "engine/testing/testing.h"
#include "engine/value.h"
#include "game/frontend/character_selection.h"
#include "game/frontend/main_menu_handler.h"
#include "game/frontend/player_selection.h"
#include "game/play/game_manager.h"
#include "game/play/ui_manager.h"
#include "game/vehicle/drive_vehicle.h"
#include "game/vehicle/get_in_out_controller.h"
#include "platform/ads/fake_ad_mediation.h"

namespace sd::testing {

// The scene builder loops over these two counts for both the objects and the manager's reference
// lists, so the lists keep matching the scene.
inline constexpr int kLevelCount = 10;
inline constexpr int kCarCount = 4;

// Level i starts at (40 i, 0, 0) turned by 10 i degrees.
inline glm::vec3 levelStart(int i) { return {40.0f * i, 0.0f, 0.0f}; }
// Position and heading differ from level to level, so a test can tell from the vehicle's pose
// which record was used: level 3 starts at x 120 with heading 30.
inline float levelHeading(int i) { return 10.0f * i; }

// Paths that begin with "./" lead to the car's own parts, so the four copies do not share a door
// or seat. The "Effects/" paths lead to scene objects that all cars have in common. The body is
// kinematic, so gravity does not move a placed car.
inline std::string carPrefab() {
  // The order of the children matters, as the cameras are found by position. Handle, Door, Seat,
  // Shell and Lights take places 0 to 4, which puts Cine1 to Cine3 at 5 to 7 and SitCam at 8. A
  // new child therefore belongs at the end.
  return R"({"name": "Car", "active": false,
    "components": [
      {"type": "RigidBody", "mass": 1200, "isKinematic": true},
      {"type": "Collider", "shape": 0, "size": [1.8, 1.2, 4.0], "center": [0, 0.9, 0]},
      {"type": "VehicleController"},
      {"type": "CarComponents", "handleTrigger": "./Handle", "door": "./Door",
       "sitPoint": "./Seat", "DoorClose_Sound": "./Door"},
      {"type": "AudioSource", "clip": "chime_nitro"},
      {"type": "CheckPointHandler", "CheckPointsound": "./Seat",
       "hearPickUpAfterEffect": "Effects/HeartFx", "starsPickUpAfterEffect": "Effects/StarFx",
       "nitroPickUpAfterEffect": "Effects/NitroFx"},
      {"type": "LevelCompleteScript"}],
    "children": [
      {"name": "Handle", "tag": "HandleTrigger", "position": [-1.6, 0, 0.4], "rotation": [0, 90, 0],
       "components": [
         {"type": "Collider", "shape": 0, "isTrigger": true, "size": [1, 2, 1], "center": [0, 1, 0]},
         {"type": "Player_CarComponent_Script", "Having_CarComponet": "."}]},
      {"name": "Door", "position": [-0.9, 0.9, 0.4],
       "components": [{"type": "AudioSource", "clip": "door_close"}]},
      {"name": "Seat", "position": [-0.4, 0.4, 0],
       "components": [{"type": "AudioSource", "clip": "checkpoint"}]},
      {"name": "Shell"},
      {"name": "Lights"},
      {"name": "Cine1", "active": false},
      {"name": "Cine2", "active": false},
      {"name": "Cine3", "active": false},
      {"name": "SitCam", "active": false}]})";
}

// `managerFields`: extra fields of the GameManager (", \"TestMode\": true").
inline std::string runnerScene(const std::string& managerFields = "") {
  // Two pairs of texts are built side by side: whole objects for the scene, and quoted names for
  // the manager's lists. The objects end in a comma because more objects follow them; the names
  // get a comma in front from the second one on, because nothing follows the last.
  std::string levels, levelRefs, cars, carRefs;
  for (int i = 0; i < kLevelCount; ++i) {
    glm::vec3 p = levelStart(i);
    // For i = 3 this gives an inactive "Level3" whose record points at its child "Level3/Start",
    // placed at x 120 and turned by 30 degrees.
    levels += R"({"name": "Level)" + std::to_string(i) +
              R"(", "active": false, "components": [{"type": "LevelController", "playerPosition": "Level)" +
              std::to_string(i) + R"(/Start"}], "children": [{"name": "Start", "position": [)" +
              std::to_string(p.x) + ", 0, 0], \"rotation\": [0, " + std::to_string(levelHeading(i)) +
              ", 0]}]},\n";
    // The first name has no comma before it, so the text runs "Level0", "Level1" and so on, ready
    // to stand between square brackets.
    levelRefs += std::string(i ? ", " : "") + "\"Level" + std::to_string(i) + "\"";
  }
  for (int i = 0; i < kCarCount; ++i) {
    // The prefab name must match the file that RunnerLevel writes, prefabs/TestCar.json.
    cars += R"({"prefab": "TestCar", "name": "Car)" + std::to_string(i) + R"(", "active": false},)" "\n";
    carRefs += std::string(i ? ", " : "") + "\"Car" + std::to_string(i) + "\"";
  }
  // References are written as paths from the root, so renaming or moving an object here means
  // changing the paths that lead to it. The ground is 1 thick and centred at -0.5, which puts its
  // top at height 0, and it reaches 500 to each side, well past the last level at x 360. The
  // panels begin inactive and the skip button not interactable, so a test can see them being
  // turned on. The extra manager fields land right after bgMusic and must begin with a comma, or
  // the scene is no longer valid JSON.
  return R"({"name": "RunnerScene", "objects": [
    {"name": "Ads", "components": [{"type": "FakeAdMediation"}]},
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "Collider", "shape": 0, "size": [1000, 1, 1000]}]},
    {"name": "Effects", "children": [
      {"name": "HeartFx", "active": false}, {"name": "StarFx", "active": false},
      {"name": "NitroFx", "active": false}]},
    )" + levels + cars + R"(
    {"name": "Driver", "tag": "TpsPlayer", "active": false, "rotation": [0, 180, 0],
     "components": [
       {"type": "RigidBody", "mass": 70},
       {"type": "Collider", "shape": 2, "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]},
       {"type": "CharacterMovement"},
       {"type": "CharacterInput"},
       {"type": "NavObstacle"},
       {"type": "Animator", "controller": "driver"},
       {"type": "AudioSource", "clip": "die"},
       {"type": "CharacterBody"},
       {"type": "Ragdoll"},
       {"type": "DriveVehicle", "characterComponents": {
          "myRigidbody": "Driver", "myCollider": "Driver", "myNavMeshObstacle": "Driver",
          "myThirdPersonCharacter": "Driver", "myThirdPersonUserControl": "Driver",
          "thirdPersonCamera": "PlayerCamera"}}],
     "children": [
       {"name": "Body", "components": [{"type": "MeshRenderer"}]},
       {"name": "Cap"},
       {"name": "Hat"},
       {"name": "DeathFx", "active": false}]},
    {"name": "PlayerCamera", "components": [{"type": "OrbitCamera", "target": "Driver"}]},
    {"name": "VehicleCamera", "active": false, "components": [{"type": "FollowCamera"}]},
    {"name": "Music", "components": [{"type": "AudioSource", "loop": true}]},
    {"name": "Water", "components": [{"type": "AudioSource", "clip": "water_ambient", "loop": true}]},
    {"name": "Fireworks", "active": false},
    {"name": "CutScene", "active": false},
    {"name": "Canvas", "children": [
      {"name": "HUD", "components": [{"type": "UIManager",
         "pausePanel": "Canvas/HUD/Pause", "failedPanel": "Canvas/HUD/Failed",
         "SkipLevelbtn": "Canvas/HUD/Failed/Skip", "starCollecter": "Canvas/HUD/StarNotice",
         "heartCollecter": "Canvas/HUD/HeartNotice", "carControls": "Canvas/HUD/CarControls",
         "watchVideoPanelRespawn": "Canvas/HUD/WatchVideo", "doubleRewardPanel": "Canvas/Complete/Doubled",
         "loading": "Canvas/Loading", "startSound": "Canvas/HUD/Beep",
         "levlNumberObj": "Canvas/HUD/LevelNo", "starsEffect": "Canvas/Complete",
         "healthObj": "Canvas/HUD/Hearts", "starsObj": "Canvas/HUD/Coins",
         "missionRewardText": "Canvas/Complete/Mission", "timeReward": "Canvas/Complete/Time",
         "totatReward": "Canvas/Complete/Total",
         "three": "Canvas/HUD/Three", "two": "Canvas/HUD/Two", "one": "Canvas/HUD/One", "Go": "Canvas/HUD/Go",
         "positionSaved": "Canvas/HUD/Saved", "positionRestored": "Canvas/HUD/Restored",
         "noVideoAvail": "Canvas/HUD/NoVideo"}],
       "children": [
         {"name": "Pause", "active": false},
         {"name": "Failed", "active": false, "children": [
           {"name": "Skip", "components": [{"type": "Button", "interactable": false}]}]},
         {"name": "StarNotice", "active": false}, {"name": "HeartNotice", "active": false},
         {"name": "CarControls", "active": false}, {"name": "WatchVideo", "active": false},
         {"name": "Beep", "components": [{"type": "AudioSource", "clip": "beep"}]},
         {"name": "LevelNo", "children": [{"name": "Label", "components": [{"type": "Text", "text": "Levels"}]}]},
         {"name": "Hearts", "components": [{"type": "Text"}]},
         {"name": "Coins", "components": [{"type": "Text"}]},
         {"name": "Three", "active": false}, {"name": "Two", "active": false},
         {"name": "One", "active": false}, {"name": "Go", "active": false},
         {"name": "Saved", "active": false}, {"name": "Restored", "active": false},
         {"name": "NoVideo", "active": false}]},
      {"name": "Complete", "active": false, "children": [
         {"name": "Mission", "components": [{"type": "Text"}]},
         {"name": "Time", "components": [{"type": "Text"}]},
         {"name": "Total", "components": [{"type": "Text"}]},
         {"name": "Doubled", "active": false}]},
      {"name": "Loading", "active": false, "components": [{"type": "LoadingBarScript"}]},
      {"name": "PlayerUI"},
      {"name": "CarUI", "active": false},
      {"name": "GetIn", "active": false},
      {"name": "Buttons", "components": [{"type": "LevelCompleteBtns", "loading": "Canvas/Loading"}]}]},
    {"name": "Controller", "components": [{"type": "GetIn_OutController",
       "playerCamera": "PlayerCamera", "vehicleCamera": "VehicleCamera",
       "playerUI": "Canvas/PlayerUI", "carUI": "Canvas/CarUI", "getInVehicle": "Canvas/GetIn"}]},
    {"name": "Manager", "components": [{"type": "GameManager",
       "cutscenedrift": "CutScene", "levels": [)" + levelRefs + R"(],
       "PlayerCars": [)" + carRefs + R"(], "TpsPlayer": "Driver",
       "AllCharacterTextyres": ["test_driver0", "test_driver1", "test_driver2"],
       "TpsPlayermesh": "Driver/Body", "defaultCameradelay": 3, "gameCamera": "VehicleCamera",
       "fireWorks": "Fireworks", "bgMusicSource": "Music", "oceaon_watersound": "Water",
       "bgMusic": ["music1", "music2", "music3"])" + managerFields + R"(}]},
    {"name": "Starter", "components": [{"type": "CallOnStart", "calls": [
       {"target": "Canvas/HUD", "component": "UIManager", "method": "ThreeTwoOne"}]}]}
  ]})";
}

// One test's world: a fresh engine (a fresh run: the menu's choices at their
// initial values) over a temporary content folder holding the scene above.
struct RunnerLevel {
  // Declared before the engine and so destroyed after it: the folder object is still there while
  // the engine shuts down.
  TempDir content;
  // A pointer, because the engine can be built only once the content files have been written.
  std::unique_ptr<TestEngine> eng;

  // Works in a fixed order: folders, content files, the engine over that folder, then the assets
  // that have no file in it. The scene itself is not loaded yet, so a test can still change the
  // menu's choices before it calls load.
  explicit RunnerLevel(const std::string& managerFields = "") {
    namespace fs = std::filesystem;
    // The folders have to exist first, as opening an output stream does not create them.
    fs::create_directories(fs::path(content.path) / "scenes");
    fs::create_directories(fs::path(content.path) / "prefabs");
    write("prefabs/TestCar.json", carPrefab());
    write("scenes/RunnerScene.json", runnerScene(managerFields));
    write("scenes/MainMenu.json", R"({"name": "MainMenu", "objects": []})");
    eng = std::make_unique<TestEngine>(1, content.path);
    // Made in memory under the names test_driver0 to test_driver2, the same names the manager's
    // AllCharacterTextyres list uses in the scene.
    for (int i = 0; i < 3; ++i) {
      auto m = std::make_shared<Material>();
      m->name = "test_driver" + std::to_string(i);
      Assets::get().put<Material>(m->name, m);
    }
    // Read from the default content folder, since the temporary one holds just a prefab and two
    // scenes. The name is the one the Driver's Animator asks for.
    Assets::get().put<AnimatorController>("driver", AnimatorController::load(defaultContentDir().string(), "driver"));
  }
  // With copying deleted there is no implicit move either, so the world stays with the test that
  // made it.
  RunnerLevel(const RunnerLevel&) = delete;
  RunnerLevel& operator=(const RunnerLevel&) = delete;

  // The path is relative to the temporary folder. An existing file is replaced, so a test can put
  // its own version of a scene in place before loading it.
  void write(const std::string& rel, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before the next call reads it.
    std::ofstream(std::filesystem::path(content.path) / rel) << text;
  }

  // Loads the scene now (creation runs); `start` also runs its first frame.
  void load(bool start = true) {
    (*eng)->scenes().loadNow("RunnerScene");
    // Passing false stops right after creation, which lets a test look at the scene before its
    // first frame.
    if (start) frames(1);
  }

  // The first star opens the pointer and the second asks the TestEngine for its engine.
  Engine& engine() { return **eng; }
  void run(double seconds) { eng->run(seconds); }
  void frames(int n) { eng->frames(n); }
  // Runs until `done` holds, at most `limit` seconds; false when it never did.
  template <class F>
  bool runUntil(F done, double limit = 20) {
    // Counts frames at 60 to the second, not clock time: the default limit of 20 gives up to 1200
    // frames.
    for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
      // Asked before the frame is run, so a condition that holds already costs no frame.
      if (done()) return true;
      eng->frames(1);
    }
    // One last look, because the final frame may have been the one that made it true. With a limit
    // of 0 this is the only check.
    return done();
  }

  GameObject& obj(const std::string& path) {
    GameObject* o = engine().world().findByPath(path);
    // A misspelt path fails the test with the path in the message instead of ending in a null
    // access.
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  // Reads the object's own flag and not its parents': "Canvas/Complete/Total" can be active here
  // while "Canvas/Complete" is not.
  bool active(const std::string& path) { return obj(path).activeSelf(); }
  // This and the next two look up the live instance on each call, so they need a loaded scene. Ask
  // again after a reload instead of keeping the reference, which would still mean the old scene's
  // object.
  GameManager& gm() { return *GameManager::instance; }
  UIManager& ui() { return *UIManager::instance; }
  GetIn_OutController& controller() { return *GetIn_OutController::instance; }
  FakeAdMediation& ads() { return *obj("Ads").getComponent<FakeAdMediation>(); }
  // Usable once the manager has chosen its vehicle, as the reference is followed without a check.
  GameObject& car() { return *gm().player; }
  GameObject& driverObject() { return *gm().TpsPlayer; }  // moves under the seat
  DriveVehicle& driver() { return *driverObject().getComponent<DriveVehicle>(); }

  // Events of `type` recorded so far, parsed.
  std::vector<Value> events(const std::string& type) {
    std::vector<Value> out;
    // Parses the whole record on each call, so the result is a snapshot that later events do not
    // change.
    for (auto& line : engine().events().linesOfType(type)) out.push_back(parseJson(line));
    return out;
  }
  // Analytics texts with `status` ("start", "complete", "fail").
  std::vector<std::string> analytics(const std::string& status) {
    std::vector<std::string> out;
    // Each analytics event must carry a status, while the text is read just for those that match.
    for (auto& v : events("analytics"))
      if (v.get("status")->asString() == status) out.push_back(v.get("text")->asString());
    return out;
  }
  // Counts from the start of the run, so to prove that a step made a sound, compare the counts
  // before and after it.
  int soundsOf(const std::string& clip) {
    int n = 0;
    for (auto& v : events("sound"))
      if (v.get("clip")->asString() == clip) ++n;
    return n;
  }
  std::vector<std::string> boardingPhases() {
    std::vector<std::string> out;
    // Kept in the order of the log, so a test can compare the whole boarding sequence with one
    // list.
    for (auto& v : events("boarding")) out.push_back(v.get("phase")->asString());
    return out;
  }

  // Runs the level start until the driver sits in the car.
  void boardAtStart() {
    // The limit of 15 seconds comes to 900 frames. A failed ASSERT leaves this helper alone and
    // not the test that called it, so the caller goes on unless it checks for a fatal failure
    // itself.
    ASSERT_TRUE(runUntil([&] { return driver().playerCarStatus == PlayerCarStatus::Sit; }, 15))
        << "the driver never sat down";
    // One frame more, so callers see the scene after a full update with the driver seated.
    frames(1);
  }
};

// Drops the height from its own copy, so distances can be compared along the ground: (3, 2, 4)
// becomes (3, 0, 4), of length 5.
inline glm::vec3 flat(glm::vec3 v) {
  v.y = 0;
  return v;
}

}  // namespace sd::testing
