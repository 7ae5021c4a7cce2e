// Scenes as data: loading, prefabs, references, errors, async switching.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/registry.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

class Probe : public Component {
 public:
  int count = 0;
  float speed = 0;
  std::string label;
  std::vector<int> list;
  Ref<GameObject> target;
  Ref<Transform> point;
  Ref<Probe> other;
  Callbacks onClick;
  bool survivor = false;
  static inline Probe* instance = nullptr;
  void onCreate() override {
    if (survivor) {
      // A second copy of a surviving singleton removes itself.
      if (instance && instance != this) {
        world().destroy(gameObject());
        return;
      }
      instance = this;
      gameObject().setSurvivesLoad(true);
    }
  }
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
  void Bump() { ++count; }
  void Add(int n) { count += n; }
};

SD_COMPONENT(Probe) {
  t.field("count", &Probe::count);
  t.field("speed", &Probe::speed);
  t.field("label", &Probe::label);
  t.field("list", &Probe::list);
  t.field("target", &Probe::target);
  t.field("point", &Probe::point);
  t.field("other", &Probe::other);
  t.field("onClick", &Probe::onClick);
  t.field("survivor", &Probe::survivor);
  t.method("Bump", &Probe::Bump);
  t.method("Add", &Probe::Add);
}

struct Content {
  testing::TempDir dir;
  Content() {
    std::filesystem::create_directories(dir.path + "/scenes");
    std::filesystem::create_directories(dir.path + "/prefabs");
    write("prefabs/Pickup.json", R"({"name": "Pickup", "tag": "Star", "children": [
        {"name": "Body", "components": [{"type": "Probe", "target": "./Glow", "count": 1}]},
        {"name": "Glow"}]})");
  }
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(dir.path + "/" + rel) << text;
  }
};

TEST(SceneLoader, BuildsObjectsPrefabsAndResolvesReferences) {
  Content c;
  testing::TestEngine eng(1, c.dir.path);
  eng->scenes().loadFromText(R"({"name": "T", "objects": [
      {"name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [
        {"type": "Probe", "count": 3, "speed": 1.5, "label": "hi", "list": [1, 2],
         "target": "B/C", "point": "B", "other": "B/C",
         "onClick": [{"target": "B/C", "component": "Probe", "method": "Add", "arg": 4}]}]},
      {"name": "B", "active": false, "children": [{"name": "C", "components": [{"type": "Probe"}]}]},
      {"prefab": "Pickup", "name": "Star1", "position": [5, 0, 0],
       "set": {"Body": {"Probe": {"count": 7}}}},
      {"prefab": "Pickup", "name": "Star2"}]})",
                             "T");
  World& w = eng->world();
  GameObject* a = w.findByPath("A");
  ASSERT_NE(a, nullptr);
  Probe* p = a->getComponent<Probe>();
  EXPECT_EQ(p->count, 3);
  EXPECT_FLOAT_EQ(p->speed, 1.5f);
  EXPECT_EQ(p->label, "hi");
  EXPECT_EQ(p->list, (std::vector<int>{1, 2}));
  EXPECT_EQ(p->target.get(), w.findByPath("B/C"));
  EXPECT_EQ(p->point.get(), &w.findByPath("B")->transform());
  EXPECT_EQ(p->other.get(), w.findByPath("B/C")->getComponent<Probe>());
  EXPECT_NEAR(a->transform().position().y, 2, 1e-5);
  ASSERT_EQ(p->onClick.size(), 1u);
  EXPECT_TRUE(p->onClick[0].call());
  EXPECT_EQ(p->other->count, 4);
  // Prefab instances point into themselves; overrides apply to one instance only.
  Probe* s1 = w.findByPath("Star1/Body")->getComponent<Probe>();
  Probe* s2 = w.findByPath("Star2/Body")->getComponent<Probe>();
  EXPECT_EQ(s1->count, 7);
  EXPECT_EQ(s2->count, 1);
  EXPECT_EQ(s1->target.get(), w.findByPath("Star1/Glow"));
  EXPECT_EQ(s2->target.get(), w.findByPath("Star2/Glow"));
  EXPECT_EQ(w.findByPath("Star1")->tag(), "Star");
}

struct ErrorCase {
  const char* name;
  const char* scene;
  const char* message;  // must appear in the error
};

class SceneErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SceneErrors, NameFileObjectComponentAndFieldAndLeaveTheSceneUntouched) {
  Content c;
  testing::TestEngine eng(1, c.dir.path);
  eng->scenes().loadFromText(R"({"objects": [{"name": "Keep", "components": [{"type": "Probe"}]}]})",
                             "Old");
  try {
    eng->scenes().loadFromText(GetParam().scene, "Bad");
    FAIL() << "expected a load error";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
  EXPECT_NE(eng->world().findByPath("Keep"), nullptr);
  EXPECT_EQ(eng->world().roots().size(), 1u) << "nothing of the bad scene is left";
  EXPECT_EQ(eng->scenes().activeScene(), "Old");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneErrors,
    ::testing::Values(
        ErrorCase{"UnknownComponent",
                  R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})",
                  "scenes/Bad.json: object 'X': component 'Nope': unknown component type"},
        ErrorCase{"UnknownField",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe", "cont": 1}]}]})",
                  "object 'X': component 'Probe': field 'cont': unknown field"},
        ErrorCase{"WrongType",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe", "count": "3"}]}]})",
                  "field 'count': expected number, got string"},
        ErrorCase{"NotAnInteger",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe", "count": 1.5}]}]})",
                  "field 'count': expected integer"},
        ErrorCase{"DanglingReference",
                  R"({"objects": [{"name": "X", "children": [{"name": "Y", "components": [
                      {"type": "Probe", "target": "X/Z"}]}]}]})",
                  "object 'X/Y': component 'Probe': field 'target': no object at path 'X/Z'"},
        ErrorCase{"DuplicateNameOnAPath",
                  R"({"objects": [{"name": "X", "children": [{"name": "D"}, {"name": "D"}]},
                      {"name": "R", "components": [{"type": "Probe", "target": "X/D"}]}]})",
                  "two objects named 'D'"},
        ErrorCase{"UnknownPrefab", R"({"objects": [{"prefab": "Ghost"}]})",
                  "unknown prefab 'Ghost'"},
        ErrorCase{"BadBinding",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe",
                      "onClick": [{"target": "X", "component": "Probe", "method": "Fly"}]}]}]})",
                  "Probe has no method 'Fly'"},
        ErrorCase{"NotJson", R"({"objects": [)", "scenes/Bad.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneManager, AsyncLoadReportsProgressAndSwitchesKeepingSurvivors) {
  Content c;
  c.write("scenes/One.json", R"({"objects": [
      {"name": "Services", "components": [{"type": "Probe", "survivor": true}]},
      {"name": "OnlyInOne"}]})");
  c.write("scenes/Two.json", R"({"objects": [
      {"name": "Services", "components": [{"type": "Probe", "survivor": true, "count": 9}]},
      {"name": "OnlyInTwo"}]})");
  testing::TestEngine eng(1, c.dir.path);
  EXPECT_EQ(eng->scenes().loadAsync("Nowhere"), nullptr);
  EXPECT_EQ(eng->scenes().loadAsync("../scenes/One"), nullptr) << "names are not paths";
  auto op = eng->scenes().loadAsync("One");
  ASSERT_NE(op, nullptr);
  std::vector<float> progress;
  while (!op->done) {
    eng.frames(1);
    progress.push_back(op->progress);
  }
  EXPECT_EQ(progress, (std::vector<float>{0.45f, 0.9f, 1.0f}));
  Probe* first = Probe::instance;
  ASSERT_NE(first, nullptr);
  auto op2 = eng->scenes().loadAsync("Two");
  while (!op2->done) eng.frames(1);
  eng.frames(1);  // the duplicate removes itself at the end of a frame
  EXPECT_EQ(Probe::instance, first) << "the first copy survives";
  EXPECT_EQ(eng->world().findAllWithTag("").size(), 2u);  // Services + OnlyInTwo
  EXPECT_EQ(eng->world().findByPath("OnlyInOne"), nullptr);
  EXPECT_NE(eng->world().findByPath("OnlyInTwo"), nullptr);
  EXPECT_EQ(eng->scenes().activeScene(), "Two");
  EXPECT_EQ(eng->events().linesOfType("scene").size(), 2u);
}

}  // namespace
}  // namespace sd
