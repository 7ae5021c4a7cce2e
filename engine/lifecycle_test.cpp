// The frame order and the object lifecycle, checked against a recorded log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/registry.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

// Set only between SetUp and TearDown. The fixture's members are destroyed after TearDown, so a
// Recorder hook that runs while `eng` goes away finds null here and writes nothing.
std::vector<std::string>* gLog = nullptr;

class Recorder : public Component {
 public:
  std::string id = "?";
  void log(const std::string& what) {
    if (gLog) gLog->push_back(id + "." + what);
  }
  void onCreate() override { log("create"); }
  void onEnable() override { log("enable"); }
  void onStart() override { log("start"); }
  void onPhysicsStep() override { log("physics"); }
  void onFrame() override {
    log("frame");
    if (frameAction) frameAction(*this);
  }
  void onLateFrame() override { log("late"); }
  void onDisable() override { log("disable"); }
  void onDestroy() override { log("destroy"); }
  std::function<void(Recorder&)> frameAction;
};

SD_COMPONENT(Recorder) { t.field("id", &Recorder::id); }

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log; }
  void TearDown() override { gLog = nullptr; }
  std::vector<std::string> log;
  testing::TestEngine eng;
};

// The id is set before attach, because attach on an active object runs onCreate and onEnable at
// once and they would log "?.create". The returned reference stays good as more components are
// added, since the object owns each one through its own heap pointer. Attaching directly also
// leaves the hook mask at kAllHooks.
Recorder& addRecorder(GameObject& o, const std::string& id) {
  auto c = std::make_unique<Recorder>();
  c->id = id;
  auto& ref = *c;
  o.attach(std::move(c), typeid(Recorder));
  return ref;
}

// Passes skip components with no code for them; these have code however it is declared.
class FrameOnly : public Component {
 public:
  void onFrame() override { gLog->push_back("base.frame"); }
};
// &FromBase::onFrame has the type of a FrameOnly member, not a Component one, so hooksOf counts
// the hook as declared and the frame pass must call it.
class FromBase : public FrameOnly {};  // inherits FrameOnly's onFrame
// The override is private, so hooksOf cannot name &PrivateLate::onLateFrame from outside and falls
// back to treating the hook as present.
class PrivateLate : public Component {
  void onLateFrame() override { gLog->push_back("private.late"); }
};
SD_COMPONENT(FromBase) {}

// Hooks run pass by pass, and within a pass in the order the components were attached. The first
// frame takes the create, enable and start entries out of the way before the log is cleared.
TEST_F(Lifecycle, PassesReachHooksInheritedOrPrivateAndKeepTheOrder) {
  GameObject& a = eng->world().create("A");
  addRecorder(a, "first");
  a.addComponent<FromBase>();
  a.addComponent<PrivateLate>();
  a.addComponent<Component>();  // nothing to run
  addRecorder(a, "last");
  // The same through the registry, as scenes make components.
  GameObject& b = eng->world().create("B");
  // A mask that lost onFrame on this route would drop the second "base.frame", the one after
  // "last.frame".
  b.attach(Registry::get().find("FromBase")->create(), typeid(FromBase));
  eng.frames(1);
  log.clear();
  eng.frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first.physics", "last.physics", "first.frame", "base.frame",
                                           "last.frame", "base.frame", "first.late", "private.late",
                                           "last.late"}));
}

// Create and enable are logged by the attach itself, while start waits for the tick and comes
// before that tick's physics step.
TEST_F(Lifecycle, OneFrameRunsHooksInOrder) {
  GameObject& a = eng->world().create("A");
  addRecorder(a, "a");
  EXPECT_EQ(log, (std::vector<std::string>{"a.create", "a.enable"}));
  log.clear();
  eng->tick(1.0 / 60.0);  // exactly one physics step at 60 Hz
  EXPECT_EQ(log, (std::vector<std::string>{"a.start", "a.physics", "a.frame", "a.late"}));
}

// C's own flag is true, but its effective state also needs P's, so attaching the recorder runs no
// hook at all. The first activation of P gives create and enable; the later ones give enable
// alone, because created_ stays set.
TEST_F(Lifecycle, InactiveParentKeepsChildrenDormantUntilActivated) {
  GameObject& parent = eng->world().create("P", nullptr, false);
  GameObject& child = eng->world().create("C", &parent);
  addRecorder(child, "c");
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  parent.setActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"c.create", "c.enable"}));
  log.clear();
  parent.setActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"c.disable"}));
  log.clear();
  parent.setActive(true);  // created only once
  EXPECT_EQ(log, (std::vector<std::string>{"c.enable"}));
}

TEST_F(Lifecycle, ObjectActivatedMidFrameJoinsFromTheNextPass) {
  GameObject& a = eng->world().create("A");
  GameObject& b = eng->world().create("B", nullptr, false);
  addRecorder(b, "b");
  Recorder& ra = addRecorder(a, "a");
  // This tick uses up a's start, so the log of the next one holds only what the activation causes.
  eng->tick(1.0 / 60.0);
  log.clear();
  ra.frameAction = [&](Recorder&) {
    b.setActive(true);
    ra.frameAction = nullptr;
  };
  eng->tick(1.0 / 60.0);
  // b goes live inside a's onFrame: created and enabled at once, started before
  // the late pass, and it gets no onFrame in this frame.
  EXPECT_EQ(log, (std::vector<std::string>{"a.physics", "a.frame", "b.create", "b.enable",
                                           "b.start", "a.late", "b.late"}));
}

TEST_F(Lifecycle, DestroyInsideAPassIsDeferredAndSkipsTheVictim) {
  GameObject& a = eng->world().create("A");
  GameObject& b = eng->world().create("B");
  Recorder& ra = addRecorder(a, "a");
  addRecorder(b, "b");
  eng->tick(1.0 / 60.0);
  log.clear();
  // The handle tests false once its object is freed, which lets the test tell "marked for
  // destruction" from "gone".
  Ref<GameObject> weakB = &b;
  ra.frameAction = [&](Recorder&) {
    eng->world().destroy(b);
    EXPECT_TRUE(weakB);  // still allocated until the end of the frame
    EXPECT_EQ(eng->world().findByName("B"), nullptr);
    ra.frameAction = nullptr;  // last: this destroys the lambda itself
  };
  eng->tick(1.0 / 60.0);
  // b.physics is present because the physics pass was over before a's onFrame destroyed B. b.frame
  // and b.late are missing, and the two closing hooks wait until after the late pass.
  EXPECT_EQ(log, (std::vector<std::string>{"a.physics", "b.physics", "a.frame", "a.late",
                                           "b.disable", "b.destroy"}));
  EXPECT_FALSE(weakB);
}

// Each one destroyed leaves a successor destroyed at once, `left` times over.
class Relay : public Component {
 public:
  int left = 0;
  // The successor's count is set before it is destroyed, so its own onDestroy reads the right
  // value. At zero the chain stops.
  void onDestroy() override {
    if (left == 0) return;
    GameObject& next = world().create("Relay");
    next.addComponent<Relay>().left = left - 1;
    world().destroy(next);
  }
};

TEST_F(Lifecycle, DestructionThatNeverQuietensIsReportedAndFinishedNextFrame) {
  GameObject& first = eng->world().create("Relay");
  // A count of 1200 makes a chain of 1201 objects, one destroyed per round. The first tick stops
  // after 1000 rounds with 201 still to go, which the second tick can finish within its own limit.
  first.addComponent<Relay>().left = 1200;
  eng->world().destroy(first);
  eng->tick(1.0 / 60.0);
  ASSERT_EQ(eng.logTexts("error").size(), 1u);
  EXPECT_NE(eng.logTexts("error")[0].find("after 1000 rounds"), std::string::npos);
  EXPECT_EQ(eng->world().objectCount(), 1u);  // the one made in the last round
  eng->tick(1.0 / 60.0);
  EXPECT_EQ(eng->world().objectCount(), 0u);
  // Still one error, so the second tick ended without reaching the limit again.
  EXPECT_EQ(eng.logTexts("error").size(), 1u);
}

TEST_F(Lifecycle, DisablingAComponentStopsItsCallsButNotItsObject) {
  GameObject& a = eng->world().create("A");
  Recorder& r = addRecorder(a, "a");
  eng->tick(1.0 / 60.0);
  log.clear();
  // onDisable runs inside this call, before the tick, and the tick then adds nothing.
  r.setEnabled(false);
  eng->tick(1.0 / 60.0);
  EXPECT_EQ(log, (std::vector<std::string>{"a.disable"}));
}

TEST_F(Lifecycle, FindSeesActiveObjectsOnly) {
  GameObject& a = eng->world().create("A");
  a.setTag("Star");
  GameObject& b = eng->world().create("B", &a);
  b.setTag("Star");
  // Both objects carry the tag; the parent is the one returned.
  EXPECT_EQ(eng->world().findWithTag("Star"), &a);
  a.setActive(false);
  EXPECT_EQ(eng->world().findWithTag("Star"), nullptr);
  // B's own flag is still true; it is hidden because its parent is inactive.
  EXPECT_EQ(eng->world().findByName("B"), nullptr);
  EXPECT_EQ(eng->world().findByPath("A/B"), &b);  // paths see inactive objects
}

TEST_F(Lifecycle, CopyClonesComponentsChildrenAndInternalReferences) {
  GameObject& tpl = eng->world().create("Template", nullptr, false);
  GameObject& kid = eng->world().create("Kid", &tpl);
  addRecorder(kid, "kid");
  GameObject& copy =
      eng->world().instantiate(tpl, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), nullptr);
  EXPECT_TRUE(log.empty());  // the copy keeps the template's inactive state
  copy.setActive(true);
  // The id in these entries shows that field values were copied: a clone with a default id would
  // log "?.create". The create entry shows that the clone starts with its lifecycle state unset.
  EXPECT_EQ(log, (std::vector<std::string>{"kid.create", "kid.enable"}));
  EXPECT_EQ(copy.transform().position(), glm::vec3(1, 2, 3));
  ASSERT_NE(copy.find("Kid"), nullptr);
  EXPECT_NE(copy.find("Kid"), &kid);
}

// The driver sits at (0, 1, 2) from the car in world axes. Moving the car to x = 20 carries it to
// (20, 1, 2). Turning the car from 90 to 180 degrees swings that offset a further quarter turn
// about y, from +z to +x, which puts the driver at (22, 1, 0).
TEST_F(Lifecycle, TransformReparentKeepsWorldPose) {
  GameObject& car = eng->world().create("Car");
  car.transform().setPosition({10, 0, 0});
  car.transform().setEulerAngles({0, 90, 0});
  GameObject& driver = eng->world().create("Driver");
  driver.transform().setPosition({10, 1, 2});
  driver.setParent(&car, true);
  EXPECT_NEAR(driver.transform().position().z, 2, 1e-4);
  car.transform().setPosition({20, 0, 0});
  EXPECT_NEAR(driver.transform().position().x, 20, 1e-4);
  EXPECT_NEAR(driver.transform().position().z, 2, 1e-4);
  car.transform().setEulerAngles({0, 180, 0});  // turning the car swings the seated driver
  EXPECT_NEAR(driver.transform().position().x, 20 + 2, 1e-4);
  EXPECT_NEAR(driver.transform().position().z, 0, 1e-4);
  driver.setParent(nullptr, true);
  EXPECT_NEAR(driver.transform().position().x, 22, 1e-4);
  // The middle angle must come back as 200, not as the equivalent -160.
  glm::vec3 e = Transform::toEuler(Transform::fromEuler({10, 200, 30}));
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 200, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
}

}  // namespace
}  // namespace sd
