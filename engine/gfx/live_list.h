// A per-type list of the live (active and enabled) instances of a component, so
// the renderer walks exactly what it draws instead of the whole object tree.
// Order is the order they went live. One list per engine (a service): the
// calls go to the current engine's.
// Components join in onEnable and leave in onDisable (and their destructor): a
// subclass that overrides those must call the base version.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/engine.h"

namespace sd {

template <class T>
class LiveList {
 public:
  explicit LiveList(Engine&) {}

  static const std::vector<T*>& all() { return engine().service<LiveList>().items_; }
  static void add(T* c) {
    auto& v = engine().service<LiveList>().items_;
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
  }
  // Safe without an engine, or after the list is gone (teardown).
  static void remove(T* c) {
    Engine* e = Engine::current();
    LiveList* list = e ? e->findService<LiveList>() : nullptr;
    if (!list) return;
    auto& v = list->items_;
    if (auto it = std::find(v.begin(), v.end(), c); it != v.end()) v.erase(it);
  }

 private:
  std::vector<T*> items_;
};

}  // namespace sd
