// Class-level names onto the live engine's state.
//
// A manager that others reach through its class (`GameManager::instance`), and a
// choice or flag that outlives a scene (`MainMenuHandler::levelIndex`), read as
// if they were statics but live in the current engine: a new Engine starts with
// no instances and every field at its initial value, and two engines in one
// process never see each other's.
//
//   class GameManager : public Component {
//    public:
//     static constexpr Instance<GameManager> instance{};        // last created wins
//     void onCreate() override { instance.claim(this); }
//   };
//   class LevelSelectionHandler : public Component {
//    public:
//     static constexpr Instance<LevelSelectionHandler, InstanceRule::FirstLive> instance{};
//   };
//
//   GameManager::instance.get()  GameManager::instance->isPaused()  if (GameManager::instance)
//
// Instance rules (one per class, chosen where the class declares its instance):
// - LastCreated: every claim takes the slot; claiming while another live one
//   holds it logs that the new one replaces it.
// - FirstLive: a claim takes the slot only when no live one holds it (a holder
//   already marked for destruction counts as gone); a refused claim is logged.
// Either way the slot reads null once its holder is destroyed, and release()
// clears it early (only when the caller holds it).
//
// The proxies are stateless constants. With no live engine an Instance reads
// null; a ServiceField needs a live engine.
#pragma once

#include <string>
#include <type_traits>
#include <typeindex>

#include "engine/engine.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

enum class InstanceRule { FirstLive, LastCreated };

namespace detail {
// The duplicate line of the events stream: "<Type>: a second live instance ...".
void logDuplicateInstance(const Component& holder, const Component& other, bool replaced);
}  // namespace detail

template <class T, InstanceRule Rule = InstanceRule::LastCreated>
class Instance {
 public:
  constexpr Instance() = default;

  T* get() const {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    const HandleId* id = e->findInstanceSlot(typeid(T));
    if (!id || !*id) return nullptr;
    return static_cast<T*>(static_cast<HandleTarget*>(SlotTable::get().resolve(*id)));
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  operator Ref<T>() const { return Ref<T>(get()); }

  // Applies the class's rule for `self` (from onCreate or onEnable); true when
  // `self` holds the slot afterwards.
  bool claim(T* self) const {
    HandleId& slot = engine().instanceSlot(typeid(T));
    T* holder = get();
    if (holder == self) return true;
    if (holder && !holder->destroyed()) {
      detail::logDuplicateInstance(*holder, *self, Rule == InstanceRule::LastCreated);
      if constexpr (Rule == InstanceRule::FirstLive) return false;
    }
    slot = static_cast<const HandleTarget*>(self)->handleId();
    return true;
  }
  // Hands the slot to `self` whatever the rule (adopting an existing object
  // found in the world when none is registered).
  void adopt(T* self) const {
    engine().instanceSlot(typeid(T)) = static_cast<const HandleTarget*>(self)->handleId();
  }
  // Clears the slot if `self` holds it (from onDestroy or onDisable).
  void release(const T* self) const {
    Engine* e = Engine::current();
    if (!e || !self) return;
    HandleId* slot = e->findInstanceSlot(typeid(T));
    if (slot && *slot == static_cast<const HandleTarget*>(self)->handleId()) *slot = {};
  }
};

// A class-level field kept in the per-engine service S (member M): reads and
// writes go to the current engine's S, so it starts at S's initial value in
// every new engine.
//
//   static constexpr ServiceField<&PlayState::levelIndex> levelIndex{};
//   MainMenuHandler::levelIndex = 3;  int n = MainMenuHandler::levelIndex + 1;
template <auto M>
class ServiceField;

template <class S, class V, V S::*M>
class ServiceField<M> {
 public:
  constexpr ServiceField() = default;

  V& ref() const { return engine().service<S>().*M; }
  operator V() const { return ref(); }
  V operator()() const { return ref(); }
  const ServiceField& operator=(V v) const {
    ref() = v;
    return *this;
  }
  const ServiceField& operator+=(V v) const
    requires std::is_arithmetic_v<V> && (!std::is_same_v<V, bool>)
  {
    ref() += v;
    return *this;
  }
  const ServiceField& operator-=(V v) const
    requires std::is_arithmetic_v<V> && (!std::is_same_v<V, bool>)
  {
    ref() -= v;
    return *this;
  }
  V operator++() const
    requires std::is_integral_v<V> && (!std::is_same_v<V, bool>)
  {
    return ++ref();
  }
  V operator++(int) const
    requires std::is_integral_v<V> && (!std::is_same_v<V, bool>)
  {
    return ref()++;
  }
  V operator--() const
    requires std::is_integral_v<V> && (!std::is_same_v<V, bool>)
  {
    return --ref();
  }
  V operator--(int) const
    requires std::is_integral_v<V> && (!std::is_same_v<V, bool>)
  {
    return ref()--;
  }
};

}  // namespace sd
