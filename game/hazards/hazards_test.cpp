// Course hazards: drowning in a water volume, the camera released above the
// water, action-camera cuts in slow motion, and aircraft that blow up.
#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/gfx/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/testing/testing.h"
#include "game/hazards/action_camera.h"
#include "game/hazards/aircraft.h"
#include "game/hazards/water.h"
#include "game/play/game_manager.h"

namespace sd {
namespace {

using testing::TestEngine;

// A collider on an object of its own, tagged, at `at`.
Collider& touching(World& w, const char* name, const char* tag, glm::vec3 at = {0, 0, 0}) {
  GameObject& o = w.create(name);
  o.setTag(tag);
  o.transform().setPosition(at);
  return o.addComponent<Collider>();
}

TEST(Water, OnlyTheDriversBodyDrownsAndTheRippleFollowsTheLatestEntry) {
  TestEngine te;
  World& w = te->world();
  // Created inactive, so an active ripple later can only come from the water's handler.
  GameObject& ripple = w.create("Ripple", nullptr, false);
  GameObject& volume = w.create("Water");
  volume.transform().setPosition({0, -500, 0});
  auto& water = volume.addComponent<water_Script_forparticle>();
  water.water_rippleEffect = &ripple;

  // No level manager: nothing at all.
  water.onTriggerEnter(touching(w, "Hip", "TpsPlayer", {3, 0, 4}));
  EXPECT_FALSE(ripple.activeSelf());

  GameObject& gmObj = w.create("GameManager", nullptr, false);
  gmObj.addComponent<GameManager>();
  GameManager::instance.adopt(gmObj.getComponent<GameManager>());
  // The car carries "Player", not the driver's tag, so it neither shows the ripple nor fails the
  // level.
  water.onTriggerEnter(touching(w, "Car", "Player", {1, 0, 1}));
  EXPECT_FALSE(ripple.activeSelf());
  EXPECT_FALSE(GameManager::instance->failed_by_drowned());

  water.onTriggerEnter(touching(w, "Hip2", "TpsPlayer", {3, 0, 4}));
  EXPECT_TRUE(ripple.activeSelf());
  // The water object sits at y -500, so this also shows that the ripple takes the toucher's
  // position and not the volume's.
  EXPECT_EQ(ripple.transform().position(), glm::vec3(3, 0, 4));
  EXPECT_TRUE(GameManager::instance->failed_by_drowned());
  // The driver has already drowned here, yet the ripple still moves to the newest part.
  water.onTriggerEnter(touching(w, "Hand", "TpsPlayer", {7, 0, -2}));
  EXPECT_EQ(ripple.transform().position(), glm::vec3(7, 0, -2));
}

TEST(Water, ALimpBodyOfManyPartsDrownsOnceUntilItComesOutAgain) {
  TestEngine te;
  World& w = te->world();
  // A bare level manager: its fail routine still runs and reports each drowning.
  GameObject& gmObj = w.create("GameManager");
  gmObj.addComponent<GameManager>();
  GameManager::instance.adopt(gmObj.getComponent<GameManager>());
  auto& water = w.create("Water").addComponent<water_Script_forparticle>();
  GameObject& body = w.create("Driver Ragdoll");
  std::vector<Collider*> parts;
  for (const char* n : {"Pelvis", "Torso", "Head"}) {
    GameObject& part = w.create(n, &body);
    part.setTag("TpsPlayer");
    parts.push_back(&part.addComponent<Collider>());
  }
  auto fails = [&] {
    size_t n = 0;
    // The comparison adds 0 or 1, so each analytics line counts once however often it holds the
    // word.
    for (auto& l : te->events().linesOfType("analytics")) n += l.find("\"fail\"") != std::string::npos;
    return n;
  };
  for (Collider* c : parts) water.onTriggerEnter(*c);  // one fail routine, not three
  te.run(3.1);
  EXPECT_EQ(fails(), 1u);
  // Every part leaves before one returns, so the body is wholly out of the water when the second
  // drowning begins.
  for (Collider* c : parts) water.onTriggerExit(*c);
  water.onTriggerEnter(*parts[0]);  // out and back in: a second drowning
  te.run(3.1);
  EXPECT_EQ(fails(), 2u);
}

TEST(Water, TheReleaseZoneDetachesTheCameraWhereItIs) {
  TestEngine te;
  World& w = te->world();
  GameObject& driver = w.create("TpsPlayer");
  driver.transform().setPosition({10, 5, 0});
  GameObject& cam = w.create("DrownCam", &driver);
  // Under a driver at (10, 5, 0) this offset puts the camera at (10, 7, -4) in the world, the
  // position expected after it is detached.
  cam.transform().setLocalPosition({0, 2, -4});
  auto& release = driver.addComponent<character_WaterCollision>();
  release.child_camera = &cam;

  // A collider without the zone's tag must leave the camera attached, even one named "Water".
  release.onTriggerEnter(touching(w, "Water", "Untagged", {0, -800, 0}));
  EXPECT_EQ(cam.parent(), &driver);
  release.onTriggerEnter(touching(w, "Zone", "forunparentcam", {0, -900, 0}));
  EXPECT_EQ(cam.parent(), nullptr);
  EXPECT_EQ(cam.transform().position(), glm::vec3(10, 7, -4));
  // A camera still attached would sink with the driver to (10, -1, -4).
  driver.transform().setPosition({10, -3, 0});  // the body sinks; the view stays
  EXPECT_EQ(cam.transform().position(), glm::vec3(10, 7, -4));
}

// Members are built in the order they are declared: the engine first, then the world reference,
// then the objects made through it. Moving te or w below the others would use them before they
// exist.
struct CutScene {
  TestEngine te;
  World& w = te->world();
  GameObject& actionCam = w.create("ActionCam", nullptr, false);
  GameObject& driveCam = w.create("GameCamera");
  acioncam_Script& zone = w.create("Zone").addComponent<acioncam_Script>();
  Collider& car = touching(w, "Car", "Player", {0, -700, 0});

  CutScene() {
    zone.actioncam = &actionCam;
    zone.playercamera = &driveCam;
  }
  float scale() { return te->clock().timeScale(); }
  // True only when both switches have happened. A false result alone does not show that the
  // driving camera is back, so the tests also check the cameras one by one.
  bool cutShown() const { return actionCam.activeSelf() && !driveCam.activeSelf(); }
};

TEST(ActionCamera, TheCarCutsToTheZonesCameraInSlowMotionForHalfAGameSecond) {
  CutScene s;
  // The driver's body has a tag of its own, and only "Player" starts a cut.
  s.zone.onTriggerEnter(touching(s.w, "Driver", "TpsPlayer", {0, -600, 0}));
  EXPECT_FALSE(s.cutShown());
  EXPECT_EQ(s.scale(), 1);

  s.zone.onTriggerEnter(s.car);
  EXPECT_TRUE(s.cutShown());
  EXPECT_FLOAT_EQ(s.scale(), 0.3f);
  s.te.run(1.6);  // 0.48 game seconds
  EXPECT_TRUE(s.cutShown());
  // Now 1.7 s of real time at scale 0.3, or 0.51 game seconds, just past the cut's 0.5.
  s.te.run(0.1);
  EXPECT_FALSE(s.actionCam.activeSelf());
  EXPECT_TRUE(s.driveCam.activeSelf());
  EXPECT_EQ(s.scale(), 1);
}

TEST(ActionCamera, ASecondEntryStartsASecondCutAndTheFirstToEndRestoresNormalSpeed) {
  CutScene s;
  s.zone.onTriggerEnter(s.car);
  s.te.run(1.0);  // 0.3 game seconds into the first cut
  s.zone.onTriggerEnter(s.car);
  // After 1.75 s in all, the first cut has passed its 0.5 game seconds. The second has had about
  // 0.28: 0.2 in slow motion and the rest at normal speed.
  s.te.run(0.75);  // the first has ended
  EXPECT_EQ(s.scale(), 1);
  EXPECT_FALSE(s.cutShown());
  s.te->setTimeScale(0.5f);  // something else slows the game meanwhile
  // The second cut has about 0.22 game seconds left, which take some 0.43 s at scale 0.5.
  s.te.run(0.5);             // the second ends too: back to 1 regardless
  EXPECT_EQ(s.scale(), 1);
  EXPECT_TRUE(s.driveCam.activeSelf());
}

TEST(ActionCamera, APausedGameHoldsARunningCut) {
  CutScene s;
  s.zone.onTriggerEnter(s.car);
  // Uses up 0.15 of the cut's 0.5 game seconds.
  s.te.run(0.5);
  s.te->setTimeScale(0);
  s.te.run(5);
  EXPECT_TRUE(s.cutShown());
  EXPECT_EQ(s.scale(), 0);
  s.te->setTimeScale(0.3f);
  // Adds 0.36 game seconds to the 0.15 from before the pause, which makes 0.51 and ends the cut.
  s.te.run(1.2);
  EXPECT_FALSE(s.cutShown());
  EXPECT_EQ(s.scale(), 1);
}

TEST(AirCraft, VanishesAfterItsDelayAndExplodesOnlyWhenABlastTouchesIt) {
  // Each case gets a fresh engine, so nothing from the first touch carries over into the second.
  for (bool blast : {false, true}) {
    SCOPED_TRACE(blast);
    TestEngine te;
    World& w = te->world();
    GameObject& fx = w.create("Explosion", nullptr, false);
    auto& explosion = fx.addComponent<ParticleSystem>();
    explosion.playOnAwake = false;
    explosion.loop = false;
    explosion.burstOnPlay = 30;
    // Switched on only after playOnAwake is off, so the effect can play only because of the touch.
    fx.setActive(true);
    GameObject& plane = w.create("Aircraft");
    plane.transform().setPosition({0, -300, 0});
    auto& sound = plane.addComponent<AudioSource>();
    sound.clip = Assets::get().find<AudioClip>("explosion");
    auto& aircraft = plane.addComponent<AirCraftScript>();
    aircraft.explosion = &explosion;
    aircraft.delaytodestroy = 1.5f;
    // One frame lets onStart run and find the audio source.
    te.frames(1);
    EXPECT_EQ(aircraft.blastsoudn.get(), &sound);

    aircraft.onTriggerEnter(touching(w, "Toucher", blast ? "Blast" : "Player", {0, -900, 0}));
    EXPECT_EQ(explosion.isPlaying(), blast);
    EXPECT_EQ(sound.isPlaying(), blast);
    // Stops just short of the 1.5 s delay; the next 0.1 s goes past it.
    te.run(1.45);
    EXPECT_TRUE(plane.activeSelf());
    te.run(0.1);
    EXPECT_FALSE(plane.activeSelf());
    EXPECT_EQ(explosion.isAlive(), blast);  // the effect outlives the aircraft
  }
}

}  // namespace
}  // namespace sd
