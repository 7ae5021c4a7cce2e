#include "game/play/level_content.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/scene_loader.h"
#include "engine/value.h"
#include "engine/world.h"

namespace sd {

namespace {
// Prefab names are paths below content/prefabs: letters, digits, '_', '-' and
// '/', never "..".
bool safeName(const std::string& n) {
  if (n.empty() || n.front() == '/' || n.find("..") != std::string::npos) return false;
  return std::all_of(n.begin(), n.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '_' || ch == '-' || ch == '/';
  });
}
}  // namespace

void LevelContent::onCreate() {
  if (course_ || prefab.empty()) return;
  if (!safeName(prefab)) {
    logError("LevelContent: bad prefab name '" + prefab + "'");
    return;
  }
  World& w = world();
  GameObject& staging = w.create("LevelContentStaging", nullptr, false);
  try {
    Value desc = parseJson(R"({"objects": [{"prefab": ")" + prefab + R"(", "name": "Course"}]})");
    SceneLoader(w, engine().contentDir()).build(desc, "level " + gameObject().name(), staging);
  } catch (const std::exception& e) {
    logError(e.what());
    w.destroyImmediate(staging);
    return;
  }
  GameObject* built = staging.child(0);
  if (built) {
    built->setParent(&gameObject(), /*keepWorldPose=*/false);
    course_ = built;
  }
  w.destroyImmediate(staging);
}

SD_COMPONENT(LevelContent) {
  t.field("prefab", &LevelContent::prefab);
}

}  // namespace sd
