// Builds objects from scene and prefab files (JSON).
//
// Scene file:  {"name": "RunnerScene", "objects": [OBJECT, ...]}
// Prefab file: content/prefabs/<Name>.json holds one OBJECT.
// OBJECT:
//   {"name": "Car01", "tag": "Player", "active": true, "survive": false,
//    "position": [x,y,z], "rotation": [pitch,yaw,roll], "scale": [x,y,z] | s,
//    "components": [{"type": "VehicleController", "maxSpeed": 140, ...}],
//    "children": [OBJECT, ...]}
// A prefab instance: {"prefab": "Star", "name": "Star3", "position": [...],
//    "set": {"Body": {"active": false, "MeshRenderer": {"material": "gold"}},
//            ".": {"Star": {"value": 10}}},
//    "components": [...], "children": [...]}   (added to the prefab's own)
// Reference paths: "A/B/C" is a path of names from the scene root; "./B/C" (or
// ".") is relative to the innermost prefab instance being built (so prefabs can
// point into themselves). A path that meets two children of the same name, or
// none, is an error.
// Errors name the file, the object, the component and the field; nothing of a
// scene that fails is left in the world.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sd {

class GameObject;
class Value;
class World;

class SceneLoader {
 public:
  SceneLoader(World& world, std::filesystem::path contentDir)
      : world_(world), contentDir_(std::move(contentDir)) {}

  // Builds every object of the scene under `stagingRoot` (an inactive object),
  // resolving references. Throws LoadError; on error nothing is left under
  // `stagingRoot`.
  void build(const Value& scene, const std::string& fileLabel, GameObject& stagingRoot);

 private:
  World& world_;
  std::filesystem::path contentDir_;
};

}  // namespace sd
