// The set of live GameObjects and the passes that drive their components.
//
// The world owns every object. Passes iterate a snapshot of the live components,
// so creating, destroying or (de)activating objects inside a pass never breaks it:
// a component enabled during a pass joins the next one, one disabled during a pass
// is skipped if its turn has not come. Destruction is deferred to flushDestroyed(),
// which the engine calls at the end of each frame.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/object.h"

namespace sd {

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Creates an empty active object under `parent` (nullptr: the root). When
  // `activate` is false the object starts with activeSelf = false.
  GameObject& create(std::string name, GameObject* parent = nullptr, bool activate = true);
  // Copies `source` with its components and children under `parent`, at a world
  // position and rotation. References inside the copied tree point into the copy.
  GameObject& instantiate(const GameObject& source, const glm::vec3& position,
                          const glm::quat& rotation, GameObject* parent = nullptr);
  GameObject& instantiate(const GameObject& source, GameObject* parent = nullptr);

  // Marks `o` and its subtree for destruction at the end of the frame. It is
  // deactivated at once (onDisable now, onDestroy at the flush).
  void destroy(GameObject& o);
  void destroy(Component& c);
  void flushDestroyed();
  // Destroys `o` now (used for objects that never went live, e.g. a failed load).
  void destroyImmediate(GameObject& o) { destroyNow(o); }
  // Moves the children of `staging` to the root and activates them as one scene:
  // every object is active in the hierarchy before the first onCreate runs, so
  // set-up code can find any object of the new scene.
  void adoptStaged(GameObject& staging);
  // Destroys everything now, except objects that survive loads when `keepSurvivors`.
  void clear(bool keepSurvivors);

  const std::vector<GameObject*>& roots() const { return roots_; }
  // Active objects only.
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  GameObject* findByName(std::string_view name) const;
  // Path from the root ("Canvas/HUD/PausePanel"); finds inactive objects too.
  GameObject* findByPath(std::string_view path) const;
  // Every object, depth first (including inactive ones).
  void forEachObject(const std::function<void(GameObject&)>& fn) const;
  template <class T>
  std::vector<T*> findAll(bool includeInactive = false) const {
    std::vector<T*> out;
    forEachObject([&](GameObject& o) {
      if (!includeInactive && !o.activeInHierarchy()) return;
      for (auto* c : o.getComponents<T>()) out.push_back(c);
    });
    return out;
  }
  size_t objectCount() const { return objects_.size(); }

  // Passes over live components (active-and-enabled), in the order they went live.
  void flushStarts();
  void runPhysicsStep();
  void runFrame();
  void runLateFrame();
  void broadcastAppPause(bool paused);
  size_t liveCount() const { return live_.size(); }

  // The next stamp of the counter shared by this world's transforms
  // (Transform::version).
  uint64_t nextTransformStamp() { return ++transformStamp_; }
  // The newest transform stamp: while it stays the same, no transform of this
  // world was created, moved or re-parented (see Engine::visibleStamp).
  uint64_t latestTransformStamp() const { return transformStamp_; }

 private:
  friend class GameObject;
  friend class Component;
  void goLive(Component& c);
  void leaveLive(Component& c);
  void addRoot(GameObject& o, int index);
  void removeRoot(GameObject& o);
  void markDestroyed(GameObject& o);
  void compactLive();
  void destroyNow(GameObject& o);
  void destroyBatch(const std::vector<GameObject*>& victims);
  GameObject& cloneTree(const GameObject& src, std::unordered_map<uint64_t, HandleTarget*>& map,
                        std::vector<Component*>& clones);
  template <class Fn>
  void pass(const std::vector<Component*>& list, Fn fn);

  std::unordered_map<GameObject*, std::unique_ptr<GameObject>> objects_;
  uint64_t transformStamp_ = 0;
  bool liveDirty_ = false;
  std::vector<GameObject*> roots_;
  std::vector<Component*> live_;
  // live_ filtered by the passes each component has code for (same order).
  std::vector<Component*> livePhysics_, liveFrame_, liveLate_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> snapshot_;
  std::vector<GameObject*> doomed_;
  std::vector<Component*> doomedComponents_;
};

}  // namespace sd
