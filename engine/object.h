// The object model: GameObject, Component and their lifecycle.
//
// A GameObject has a name, a tag, an activeSelf flag, a parent and children, a
// Transform and owned components. It is active in the hierarchy when it and all
// its ancestors are active; only then do its components receive lifecycle calls.
//
// Lifecycle of a component, in order (engine/README.md has the whole frame):
//   onCreate   once, the first time its object is active in the hierarchy
//   onEnable   each time it becomes active-and-enabled
//   onStart    once, before its first onFrame (at the next start flush)
//   onPhysicsStep / onFrame / onLateFrame   while active-and-enabled
//   onDisable  each time it stops being active-and-enabled
//   onDestroy  once, when it or its object is destroyed
// Routines end when the object is deactivated or the component destroyed;
// delayed calls end when the component is destroyed.
// Trigger contacts (onTriggerEnter/Stay/Exit) and onAppPause reach components
// that are active-and-enabled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/transform.h"

namespace sd {

class Collider;
class Component;
class World;
struct TypeInfo;
namespace detail {
template <class T>
constexpr uint8_t hooksOf();
}  // namespace detail

class GameObject : public HandleTarget {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activates or deactivates this object; its components and those below it get
  // onCreate/onEnable or onDisable as their hierarchy state changes.
  void setActive(bool active);

  // Kept when another scene is loaded.
  bool survivesLoad() const { return survivesLoad_; }
  void setSurvivesLoad(bool v);
  // Marks without moving (the loader moves staged roots itself).
  void setSurvivesLoadFlag() { survivesLoad_ = true; }
  // Marks the hidden root a scene is built under (its objects are not reported).
  void setStagingRoot() { staging_ = true; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return *world_; }

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* child(int i) const {
    return i >= 0 && i < static_cast<int>(children_.size()) ? children_[i] : nullptr;
  }
  // Child by relative path of names ("Body/Door"); nullptr when absent.
  GameObject* find(std::string_view path) const;
  // Path of names from the scene root ("Canvas/HUD/PausePanel").
  std::string path() const;
  // Moves this object under `parent` (nullptr: the scene root), at `index` among
  // its siblings (-1: last). Updates activation of the moved subtree.
  void setParent(GameObject* parent, bool keepWorldPose = true, int index = -1);

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->setHooks(detail::hooksOf<T>());
    T& ref = *c;
    attach(std::move(c), typeid(T));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
  }
  // First T on this object or below it (depth first); inactive ones only if asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* p = getComponent<T>()) return p;
    for (auto* c : children_)
      if (auto* p = c->getComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* p = o->getComponent<T>()) return p;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Adds an already constructed component (used by the scene loader and copies).
  Component& attach(std::unique_ptr<Component> c, std::type_index type);

  bool destroyed() const { return destroyed_; }

 private:
  friend class World;
  friend class Component;
  void refreshActive();  // recompute activeInHierarchy for this subtree
  void activateComponents();
  void deactivateComponents();

  World* world_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool survivesLoad_ = false;
  bool destroyed_ = false;
  bool inWorld_ = false;  // a root registered in the world's root list
  bool staging_ = false;  // the hidden root a scene is built under before it switches
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
};

class Component : public HandleTarget {
 public:
  Component() = default;
  // Copies are fresh components: same field values, no engine state.
  Component(const Component& o) : HandleTarget(), enabled_(o.enabled_), hooks_(o.hooks_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  World& world() const { return object_->world(); }
  template <class T>
  T* getComponent() const {
    return object_->getComponent<T>();
  }

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isActiveAndEnabled() const { return live_ && !destroyed_; }
  // Marked for destruction (it gets no more calls but onDisable/onDestroy).
  bool destroyed() const { return destroyed_; }
  // Registered type name (from the component registry), or "" when unregistered.
  const std::string& typeName() const;

  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onPhysicsStep() {}
  virtual void onFrame() {}
  virtual void onLateFrame() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onAppPause(bool) {}

  // Routines (see routine.h): run now up to the first wait; end with this component.
  RoutineHandle startRoutine(Routine r);
  void stopRoutine(RoutineHandle h);
  void stopAllRoutines();

  // Delayed call of a member function after `delay` seconds of game time.
  template <class T>
  void invoke(void (T::*method)(), double delay) {
    invokeImpl(reinterpret_cast<const void*>(methodTag(method)),
               [this, method] { (static_cast<T*>(this)->*method)(); }, delay, false);
  }
  // The same after `delay` seconds of real time.
  template <class T>
  void invokeReal(void (T::*method)(), double delay) {
    invokeImpl(reinterpret_cast<const void*>(methodTag(method)),
               [this, method] { (static_cast<T*>(this)->*method)(); }, delay, true);
  }
  // Delayed call of a registered method by its name (as scenes and scripts name it).
  void invoke(const std::string& methodName, double delay);
  template <class T>
  bool isInvoking(void (T::*method)()) const {
    return isInvokingImpl(reinterpret_cast<const void*>(methodTag(method)));
  }
  void cancelInvoke();

  // The hooks called every frame or step (onPhysicsStep, onFrame, onLateFrame,
  // the trigger hooks) that this component's type has code for: passes and
  // trigger events skip components that would only run the empty default. Set
  // from the type where it is made (addComponent, the registry); all of them for
  // a component made any other way.
  enum Hook : uint8_t {
    kPhysicsHook = 1,
    kFrameHook = 2,
    kLateHook = 4,
    kTriggerEnterHook = 8,
    kTriggerStayHook = 16,
    kTriggerExitHook = 32,
    kAllHooks = 63
  };
  uint8_t hooks() const { return hooks_; }
  void setHooks(uint8_t h) { hooks_ = h; }

 private:
  friend class GameObject;
  friend class World;
  template <class M>
  static const void* methodTag(M m);
  void invokeImpl(const void* tag, std::function<void()> fn, double delay, bool real);
  bool isInvokingImpl(const void* tag) const;

  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool live_ = false;        // active-and-enabled
  bool inLiveList_ = false;  // still in the world's live list (compacted lazily)
  bool destroyed_ = false;
  uint8_t hooks_ = kAllHooks;
};

namespace detail {
// Whether T (or a class between Component and T) declares the hook, read from
// the type of &T::hook: a hook only inherited from Component names Component.
// A hook declared where it cannot be seen from here counts as declared.
#define SD_DECLARES_HOOK(hook, Signature)                                  \
  template <class T>                                                       \
  constexpr bool declares_##hook() {                                       \
    if constexpr (requires { &T::hook; })                                  \
      return !std::is_same_v<decltype(&T::hook), Signature>;               \
    else                                                                   \
      return true;                                                         \
  }
SD_DECLARES_HOOK(onPhysicsStep, void (Component::*)())
SD_DECLARES_HOOK(onFrame, void (Component::*)())
SD_DECLARES_HOOK(onLateFrame, void (Component::*)())
SD_DECLARES_HOOK(onTriggerEnter, void (Component::*)(Collider&))
SD_DECLARES_HOOK(onTriggerStay, void (Component::*)(Collider&))
SD_DECLARES_HOOK(onTriggerExit, void (Component::*)(Collider&))
#undef SD_DECLARES_HOOK
template <class T>
constexpr uint8_t hooksOf() {
  return (declares_onPhysicsStep<T>() ? Component::kPhysicsHook : 0) |
         (declares_onFrame<T>() ? Component::kFrameHook : 0) | (declares_onLateFrame<T>() ? Component::kLateHook : 0) |
         (declares_onTriggerEnter<T>() ? Component::kTriggerEnterHook : 0) |
         (declares_onTriggerStay<T>() ? Component::kTriggerStayHook : 0) |
         (declares_onTriggerExit<T>() ? Component::kTriggerExitHook : 0);
}
}  // namespace detail

// A stable per-method identity: the address of a static local per instantiation.
// (Member pointers cannot be cast to void*; one tag object per distinct method value.)
template <class M>
const void* Component::methodTag(M m) {
  struct Reg {
    std::vector<std::pair<M, std::unique_ptr<char>>> items;
  };
  static Reg reg;
  for (auto& [k, v] : reg.items)
    if (k == m) return v.get();
  reg.items.emplace_back(m, std::make_unique<char>());
  return reg.items.back().second.get();
}

}  // namespace sd
