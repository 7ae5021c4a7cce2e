// A level's course is built from its prefab when the level is first
// activated, not before; a bad prefab is an error in the log, not a crash.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "engine/world.h"
#include "game/behaviours/object_activator.h"
#include "game/play/level_content.h"

namespace sd {
namespace {

using testing::TempDir;
using testing::TestEngine;

void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(LevelContent, BuildsTheCourseOnFirstActivationWithItsOwnAndSceneReferences) {
  TempDir dir;
  writeFile(std::filesystem::path(dir.path) / "prefabs/levels/Test.json", R"({
    "name": "Course", "children": [
      {"name": "Gate"},
      {"name": "Pointer", "components": [{"type": "ObjectActivator", "targetobject": "./Gate"}]},
      {"name": "Outer", "components": [{"type": "ObjectActivator", "targetobject": "Camera"}]}]})");
  TestEngine te(1, dir.path);
  GameObject& cam = te->world().create("Camera");
  GameObject& level = te->world().create("Level1", nullptr, false);
  auto& content = level.addComponent<LevelContent>();
  content.prefab = "levels/Test";
  te.frames(1);
  EXPECT_EQ(content.course(), nullptr) << "an inactive level has nothing built";
  EXPECT_EQ(level.children().size(), 0u);

  level.setActive(true);
  ASSERT_NE(content.course(), nullptr);
  GameObject* course = level.find("Course");
  ASSERT_EQ(course, content.course());
  EXPECT_TRUE(course->activeInHierarchy());
  EXPECT_EQ(level.find("Course/Pointer")->getComponent<ObjectActivator>()->targetobject.get(),
            level.find("Course/Gate"));
  EXPECT_EQ(level.find("Course/Outer")->getComponent<ObjectActivator>()->targetobject.get(), &cam);
  EXPECT_EQ(te->world().findByName("LevelContentStaging"), nullptr);

  // Shown again: nothing built twice.
  level.setActive(false);
  level.setActive(true);
  EXPECT_EQ(level.children().size(), 1u);
}

TEST(LevelContent, AMissingOrUnsafePrefabLeavesTheLevelEmptyAndSaysSo) {
  for (const char* name : {"levels/NoSuchLevel", "../scenes/RunnerScene", "/etc/passwd", "a\"b"}) {
    SCOPED_TRACE(name);
    TestEngine te;
    GameObject& level = te->world().create("Level1", nullptr, false);
    level.addComponent<LevelContent>().prefab = name;
    level.setActive(true);
    EXPECT_EQ(level.children().size(), 0u);
    EXPECT_FALSE(te.logTexts("error").empty());
    EXPECT_EQ(te->world().findByName("LevelContentStaging"), nullptr);
  }
}

}  // namespace
}  // namespace sd
