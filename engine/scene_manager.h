// Scenes by name: content/scenes/<name>.json.
//
// loadAsync reads and builds the new scene over a few frames (progress 0 to 0.9),
// then switches at the end of a frame: the old scene's objects are destroyed,
// except those that survive loads, and the new ones are activated (progress 1,
// done). A scene that fails to load leaves the current one untouched; the error
// is logged and reported on the operation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sd {

class Engine;
class GameObject;

struct LoadOperation {
  std::string sceneName;
  float progress = 0;  // 0..0.9 while loading, 1 when switched
  bool done = false;
  bool failed = false;
  std::string error;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& e) : engine_(e) {}

  // Starts loading `name`; nullptr (and an error log line) when no such scene.
  std::shared_ptr<LoadOperation> loadAsync(const std::string& name);
  // Loads and switches now (startup, tests). Throws LoadError on a bad scene.
  void loadNow(const std::string& name);
  // Builds a scene from JSON text now (tests). Throws LoadError.
  void loadFromText(const std::string& text, const std::string& sceneName);

  bool exists(const std::string& name) const;
  std::vector<std::string> sceneNames() const;
  const std::string& activeScene() const { return active_; }
  // How many times a scene has been switched to (a reload of the same scene counts).
  uint64_t switchCount() const { return switches_; }

  // Advances the pending load; called by the engine at the end of each frame.
  void update();
  bool loading() const { return pending_ != nullptr; }

 private:
  struct Pending;
  void switchTo(GameObject& staging, const std::string& name);
  Engine& engine_;
  std::string active_;
  uint64_t switches_ = 0;
  std::shared_ptr<Pending> pending_;
};

}  // namespace sd
