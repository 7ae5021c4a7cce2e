// LevelContent: the course of a level (roads, ramps, triggers, pickups,
// scenery, its sky and sea) kept in a prefab of its own and built only when the
// level is first activated. RunnerScene holds every level, but a player drives
// one: the other levels stay a root object each, with nothing to load or run.
//
// `prefab` names the prefab (content/prefabs/<prefab>.json). It is built as the
// child "Course" of this object at creation, before any other component of the
// level's objects runs, so the level manager's set-up finds the level complete.
// Paths inside the prefab starting "./" are relative to the course; other paths
// name objects of the scene. A missing or broken prefab is logged as an error
// and leaves the level without its course.
#pragma once

#include <string>

#include "engine/object.h"

namespace sd {

class LevelContent : public Component {
 public:
  std::string prefab;

  void onCreate() override;
  // The built course, nullptr until built (or when it failed).
  GameObject* course() const { return course_.get(); }

 private:
  Ref<GameObject> course_;
};

}  // namespace sd
