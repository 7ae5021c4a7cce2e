// A per-type list of the live (active and enabled) instances of a component, so
// the renderer walks exactly what it draws instead of the whole object tree.
// Order is the order they went live; there is one live engine at a time.
// Components join in onEnable and leave in onDisable (and their destructor): a
// subclass that overrides those must call the base version.
#pragma once

#include <algorithm>
#include <vector>

namespace sd {

template <class T>
class LiveList {
 public:
  static const std::vector<T*>& all() { return items(); }
  static void add(T* c) {
    auto& v = items();
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
  }
  static void remove(T* c) {
    auto& v = items();
    if (auto it = std::find(v.begin(), v.end(), c); it != v.end()) v.erase(it);
  }

 private:
  static std::vector<T*>& items() {
    static std::vector<T*> v;
    return v;
  }
};

}  // namespace sd
