// Scenes as data: loading, prefabs, references, errors, async switching.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/instance.h"
#include "engine/registry.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

// The gap between 1 and 5 gives the error cases a number, 3, that lies within the range but names
// no value.
enum class Blink { Off, On, Fast = 5 };

// Carries the kinds of field these tests load (number, enum, string, list, references, callbacks)
// and two methods for bindings and calls to reach.
class Probe : public Component {
 public:
  int count = 0;
  Blink blink = Blink::Off;
  float speed = 0;
  std::string label;
  std::vector<int> list;
  Ref<GameObject> target;
  Ref<Transform> point;
  Ref<Probe> other;
  Callbacks onClick;
  bool survivor = false;
  static constexpr Instance<Probe, InstanceRule::FirstLive> instance{};
  // survivor comes from the scene's JSON, so this relies on the fields being read before onCreate
  // runs.
  void onCreate() override {
    if (survivor) {
      // A second copy of a surviving singleton removes itself.
      if (!instance.claim(this)) {
        world().destroy(gameObject());
        // Leaves before the object is marked, so the copy does not become a survivor as well.
        return;
      }
      gameObject().setSurvivesLoad(true);
    }
  }
  void Bump() { ++count; }
  void Add(int n) { count += n; }
};

// The strings are the keys used in scene files and the method names used in bindings; the error
// messages below quote them too.
SD_COMPONENT(Probe) {
  t.field("count", &Probe::count);
  t.field("blink", &Probe::blink);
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

// The two refusals need two types: Impostor has no registration of its own, SecondName already has
// one.
class Impostor : public Component {};
class SecondName : public Component {};
SD_COMPONENT(SecondName) {}

TEST(Registry, RefusesASecondRegistrationOfANameOrAType) {
  testing::TestEngine te;
  Registry& r = Registry::get();
  const TypeInfo* probe = r.find("Probe");
  ASSERT_NE(probe, nullptr);
  // Another type under a taken name: refused, the first stays whole.
  EXPECT_FALSE(r.add<Impostor>("Probe", [](TypeBuilder<Impostor>&) {}));
  // A registered type under a second name: refused too.
  EXPECT_FALSE(r.add<SecondName>("AnotherName", [](TypeBuilder<SecondName>&) {}));
  // One error for each refused add, in call order, so index 0 is the one about "Probe".
  EXPECT_EQ(te.logTexts("error").size(), 2u);
  EXPECT_NE(te.logTexts("error")[0].find("'Probe' is registered twice"), std::string::npos);
  // The same pointer as before the calls: the first entry was not replaced.
  EXPECT_EQ(r.find("Probe"), probe);
  EXPECT_EQ(r.find(typeid(Probe)), probe);
  // A refused type must not be reachable by its type either, only the name and type pairs that
  // were accepted.
  EXPECT_EQ(r.find(typeid(Impostor)), nullptr);
  EXPECT_EQ(r.find("AnotherName"), nullptr);
  EXPECT_EQ(r.find(typeid(SecondName))->name, "SecondName");
  // What the refused name would have built is still a Probe, fields and all.
  auto c = probe->create();
  EXPECT_NE(dynamic_cast<Probe*>(c.get()), nullptr);
  EXPECT_NE(probe->field("count"), nullptr);
}

// A temporary content directory with the prefabs these tests share. Tests declare it before the
// engine that reads from it, so it is destroyed after the engine.
struct Content {
  testing::TempDir dir;
  Content() {
    std::filesystem::create_directories(dir.path + "/scenes");
    std::filesystem::create_directories(dir.path + "/prefabs");
    // Body points at its sibling through "./Glow", so two instances in one scene show whether each
    // reference stays inside its own instance.
    write("prefabs/Pickup.json", R"({"name": "Pickup", "tag": "Star", "children": [
        {"name": "Body", "components": [{"type": "Probe", "target": "./Glow", "count": 1}]},
        {"name": "Glow"}]})");
    // Loop includes itself, and Ping and Pong include each other. They cause no error in the other
    // tests, because a prefab is read only when a scene uses it.
    write("prefabs/Loop.json", R"({"name": "Loop", "children": [{"prefab": "Loop"}]})");
    write("prefabs/Ping.json", R"({"name": "Ping", "children": [{"prefab": "Pong"}]})");
    write("prefabs/Pong.json", R"({"name": "Pong", "children": [{"prefab": "Ping"}]})");
  }
  void write(const std::string& rel, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // load reads it.
    std::ofstream(dir.path + "/" + rel) << text;
  }
};

TEST(SceneLoader, BuildsObjectsPrefabsAndResolvesReferences) {
  Content c;
  testing::TestEngine eng(1, c.dir.path);
  // A refers to B and B/C, which come later in the file, so its references can only be filled in
  // after all objects are built. B is also inactive, which must not hide it or its child from the
  // lookup.
  eng->scenes().loadFromText(R"({"name": "T", "objects": [
      {"name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [
        {"type": "Probe", "count": 3, "blink": 5, "speed": 1.5, "label": "hi", "list": [1, 2],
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
  // The JSON number 5 is the enumerator's value and not its position in the list.
  EXPECT_EQ(p->blink, Blink::Fast);
  EXPECT_FLOAT_EQ(p->speed, 1.5f);
  EXPECT_EQ(p->label, "hi");
  EXPECT_EQ(p->list, (std::vector<int>{1, 2}));
  EXPECT_EQ(p->target.get(), w.findByPath("B/C"));
  // "B" names an object, but the field's type decides what is stored: here the object's transform,
  // and for "other" its Probe component.
  EXPECT_EQ(p->point.get(), &w.findByPath("B")->transform());
  EXPECT_EQ(p->other.get(), w.findByPath("B/C")->getComponent<Probe>());
  EXPECT_NEAR(a->transform().position().y, 2, 1e-5);
  ASSERT_EQ(p->onClick.size(), 1u);
  EXPECT_TRUE(p->onClick[0].call());
  // C's count starts at 0 and the binding carries the argument 4, so one call makes it 4.
  EXPECT_EQ(p->other->count, 4);
  // Prefab instances point into themselves; overrides apply to one instance only.
  Probe* s1 = w.findByPath("Star1/Body")->getComponent<Probe>();
  Probe* s2 = w.findByPath("Star2/Body")->getComponent<Probe>();
  // The override puts 7 over the prefab's 1 on Star1; Star2 comes from the same prefab and still
  // has 1.
  EXPECT_EQ(s1->count, 7);
  EXPECT_EQ(s2->count, 1);
  EXPECT_EQ(s1->target.get(), w.findByPath("Star1/Glow"));
  EXPECT_EQ(s2->target.get(), w.findByPath("Star2/Glow"));
  // The instance gives no tag, so the prefab's own stays.
  EXPECT_EQ(w.findByPath("Star1")->tag(), "Star");
}

struct ErrorCase {
  const char* name;
  const char* scene;
  const char* message;  // must appear in the error
};

class SceneErrors : public ::testing::TestWithParam<ErrorCase> {};

// Runs once for each ErrorCase. A good scene is loaded first, so that the failing one has
// something to leave untouched.
TEST_P(SceneErrors, NameFileObjectComponentAndFieldAndLeaveTheSceneUntouched) {
  Content c;
  testing::TestEngine eng(1, c.dir.path);
  eng->scenes().loadFromText(R"({"objects": [{"name": "Keep", "components": [{"type": "Probe"}]}]})",
                             "Old");
  try {
    eng->scenes().loadFromText(GetParam().scene, "Bad");
    // FAIL returns from the test, so the checks after the catch run only when a LoadError was
    // thrown.
    FAIL() << "expected a load error";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
  EXPECT_NE(eng->world().findByPath("Keep"), nullptr);
  // Keep is the only root of the first scene; a higher count would mean that objects of the failed
  // one remain.
  EXPECT_EQ(eng->world().roots().size(), 1u) << "nothing of the bad scene is left";
  // The name changes only in switchTo, which a failed build does not reach.
  EXPECT_EQ(eng->scenes().activeScene(), "Old");
}

// Each message is a fragment that must appear in the error, and several include the location in
// front to check it as well. IntJustOutOfRange uses 2147483648, one above the largest int; the
// message shows it rounded to 2.14748e+09. The case name becomes part of the test name, so it must
// be unique and made of letters, digits or underscores.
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
        ErrorCase{"NotJson", R"({"objects": [)", "scenes/Bad.json"},
        // Numbers that do not fit the field's type are refused, never converted.
        ErrorCase{"IntOutOfRange",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe", "count": 1e20}]}]})",
                  "component 'Probe': field 'count': 1e+20 is out of range (-2147483648 to 2147483647)"},
        ErrorCase{"IntJustOutOfRange",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe", "count": 2147483648}]}]})",
                  "field 'count': 2.14748e+09 is out of range"},
        ErrorCase{"IntListItemOutOfRange",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe", "list": [1, -3e9]}]}]})",
                  "field 'list': item 1: -3e+09 is out of range"},
        ErrorCase{"UnknownEnumValue",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe", "blink": 3}]}]})",
                  "object 'X': component 'Probe': field 'blink': no enum value 3"},
        ErrorCase{"NegativeEnumValue",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe", "blink": -1}]}]})",
                  "field 'blink': no enum value -1"},
        ErrorCase{"FloatOutOfRange",
                  R"({"objects": [{"name": "X", "components": [{"type": "Probe", "speed": 1e300}]}]})",
                  "field 'speed': 1e+300 is out of range"},
        // Prefabs that include themselves are reported with the chain.
        ErrorCase{"PrefabIncludesItself", R"({"objects": [{"prefab": "Loop"}]})",
                  "prefab include cycle: Loop -> Loop"},
        ErrorCase{"PrefabCycleThroughAnother", R"({"objects": [{"prefab": "Ping"}]})",
                  "prefab include cycle: Ping -> Pong -> Ping"}),
    [](const auto& info) { return std::string(info.param.name); });

// A method's int argument from a script or a binding is checked like a field:
// 1e20 once became -2147483648 coins.
TEST(Registry, CallArgumentsMustFitTheParameter) {
  Probe p;
  // One argument for each outcome: 3 fits an int, 1e20 is too large for it, and 2.5 is not whole.
  const Value three(3), huge(1e20), half(2.5);
  Registry::call(p, "Add", &three);
  EXPECT_EQ(p.count, 3);
  for (const Value* bad : {&huge, &half}) {
    EXPECT_THROW(Registry::call(p, "Add", bad), LoadError) << bad->dump();
    // Still 3, because the argument is refused before Add runs.
    EXPECT_EQ(p.count, 3);
  }
}

// Nesting past the limit is an error naming the file, however it is nested;
// the game's deepest files are far below it.
TEST(ParseJson, KeepsMemberOrderNumbersAndTheLastOfARepeatedKey) {
  // Each text is parsed and written back in compact form. With a repeated key the last value wins
  // but keeps the first one's place: a, b, a comes back as a, b, with a holding the later array.
  // Numbers come back with six significant digits, so 18446744073709551615 reads 1.84467e+19, and
  // -0.0 keeps its sign.
  struct Case {
    const char* text;
    const char* dump;
  } cases[] = {
      {R"({"b": 1, "a": [true, null, "x\ny"], "c": {}})", R"({"b":1,"a":[true,null,"x\ny"],"c":{}})"},
      {R"({"a": 1, "b": 2, "a": [3, {"a": 4}]})", R"({"a":[3,{"a":4}],"b":2})"},
      {"[-7, 18446744073709551615, 2.5e-3, -0.0]", "[-7,1.84467e+19,0.0025,-0]"},
      {"  \"top\"  ", "\"top\""},
      {"[[[], {}], []]", "[[[],{}],[]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseJson(c.text).dump(), c.dump) << c.text;
  // In order: an unclosed array, a missing value, an empty text, text after the end, and a number
  // too large for a double.
  for (const char* bad : {"[1, 2", "{\"a\": }", "", "[1] x", "{\"a\": 1e999}"})
    EXPECT_THROW(parseJson(bad), std::runtime_error) << bad;
}

TEST(SceneLoader, RefusesNestingPastTheDepthLimit) {
  Content c;
  testing::TestEngine eng(1, c.dir.path);
  // Puts the brackets in the value of a field. The scene around them takes five levels: the outer
  // object, the "objects" array, X, the "components" array and the Probe object.
  auto nested = [](int depth) {
    return "{\"objects\": [{\"name\": \"X\", \"components\": [{\"type\": \"Probe\", \"label\": " +
           std::string(depth, '[') + std::string(depth, ']') + "}]}]}";
  };
  // Nests through real objects instead; each step adds two levels, the object and its "children"
  // array.
  auto children = [](int depth) {
    std::string s = "{\"objects\": [";
    for (int i = 0; i < depth; ++i) s += "{\"name\": \"N\", \"children\": [";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
  };
  // The limit is 128, so the last text has 124 brackets plus the five levels around them, 129 in
  // all and one too many. The 30000 cases are deep enough that a parser recursing without a limit
  // could run out of stack.
  for (const std::string& text : {nested(30000), children(30000), nested(kMaxJsonDepth - 4)}) {
    try {
      eng->scenes().loadFromText(text, "Deep");
      ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("scenes/Deep.json: nested deeper than 128"),
                std::string::npos)
          << e.what();
    }
  }
  // The scene's own five levels plus these: exactly at the limit still reads
  // (and then fails on the field's type).
  try {
    // 123 brackets and five levels make exactly 128. The parser accepts that, and the load fails
    // later because label needs a string and gets an array.
    eng->scenes().loadFromText(nested(kMaxJsonDepth - 5), "Deep");
    ADD_FAILURE() << "accepted";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("expected string"), std::string::npos) << e.what();
  }
}

TEST(SceneManager, AsyncLoadReportsProgressAndSwitchesKeepingSurvivors) {
  Content c;
  // Both scenes contain a Services object with a surviving Probe, so loading Two brings in a
  // second copy while the first is still alive.
  c.write("scenes/One.json", R"({"objects": [
      {"name": "Services", "components": [{"type": "Probe", "survivor": true}]},
      {"name": "OnlyInOne"}]})");
  c.write("scenes/Two.json", R"({"objects": [
      {"name": "Services", "components": [{"type": "Probe", "survivor": true, "count": 9}]},
      {"name": "OnlyInTwo"}]})");
  testing::TestEngine eng(1, c.dir.path);
  EXPECT_EQ(eng->scenes().loadAsync("Nowhere"), nullptr);
  // scenes/One.json exists, so the nullptr comes from the check on the name and not from a missing
  // file.
  EXPECT_EQ(eng->scenes().loadAsync("../scenes/One"), nullptr) << "names are not paths";
  auto op = eng->scenes().loadAsync("One");
  ASSERT_NE(op, nullptr);
  std::vector<float> progress;
  while (!op->done) {
    eng.frames(1);
    // Recorded after each frame, the last one included, since the loop tests done only before it
    // runs a frame.
    progress.push_back(op->progress);
  }
  // One value for each phase: parsed, built, switched. Exact comparison works because update
  // assigns these same literals.
  EXPECT_EQ(progress, (std::vector<float>{0.45f, 0.9f, 1.0f}));
  // Kept to check below that the instance after the second load is this very component and not an
  // equal one.
  Probe* first = Probe::instance.get();
  ASSERT_NE(first, nullptr);
  auto op2 = eng->scenes().loadAsync("Two");
  while (!op2->done) eng.frames(1);
  eng.frames(1);  // the duplicate removes itself at the end of a frame
  EXPECT_EQ(Probe::instance.get(), first) << "the first copy survives";
  // A third object would mean that the second Services is still there.
  EXPECT_EQ(eng->world().findAllWithTag("").size(), 2u);  // Services + OnlyInTwo
  EXPECT_EQ(eng->world().findByPath("OnlyInOne"), nullptr);
  EXPECT_NE(eng->world().findByPath("OnlyInTwo"), nullptr);
  EXPECT_EQ(eng->scenes().activeScene(), "Two");
  // One event for each switch; the two refused requests at the start never reached one.
  EXPECT_EQ(eng->events().linesOfType("scene").size(), 2u);
}

}  // namespace
}  // namespace sd
