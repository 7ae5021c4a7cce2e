// A real scene played through the way a player sees it, for the play-through
// tests: objects found by path, texts read off the screen, the events stream's
// fields, and the frames run after a press so the scene can settle.
#pragma once

#include <string>
#include <vector>

#include "engine/testing/testing.h"
#include "engine/ui/graphics.h"
#include "engine/value.h"

namespace sd::testing {

struct ScenePlayer {
  TestEngine eng;

  void load(const std::string& scene) {
    eng->scenes().loadNow(scene);
    eng.frames(2);
  }
  GameObject* find(const std::string& path) { return eng->world().findByPath(path); }
  bool active(const std::string& path) {
    GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  std::string text(const std::string& path) {
    GameObject* o = find(path);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : "<no text at " + path + ">";
  }
  // The values of `field` in every event of `type`, strings as they are and
  // anything else as JSON.
  std::vector<std::string> fields(const std::string& type, const std::string& field) {
    std::vector<std::string> out;
    for (auto& line : eng->events().linesOfType(type)) {
      Value v = parseJson(line);
      if (const Value* f = v.get(field)) out.push_back(f->isString() ? f->asString() : f->dump());
    }
    return out;
  }
};

}  // namespace sd::testing
