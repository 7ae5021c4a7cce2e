// Events with handler identity.
//
// A handler is added with an owner (a component, or any handle target) and,
// optionally, a member function, which together are its identity. Raising an event
// calls the handlers present when it was raised, in the order they were added,
// skipping any removed meanwhile (so a handler may remove exactly itself) and any
// whose owner has died (dead owners are dropped, never called).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/handle.h"

namespace sd {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  // Adds a handler owned by `owner`; `tag` identifies it for removal (for
  // example the address of a member function's tag). Returns its id.
  uint64_t add(const HandleTarget* owner, const void* tag, Fn fn) {
    handlers_.push_back({nextId_, owner ? owner->handleId() : HandleId{}, owner != nullptr, tag,
                         std::move(fn)});
    return nextId_++;
  }
  // A member function of a component: `event.add(this, &UIManager::RewardRespawn)`.
  template <class T>
  uint64_t add(T* owner, void (T::*method)(Args...)) {
    return add(owner, tagOf(method), [owner, method](Args... a) { (owner->*method)(a...); });
  }
  // Removes the most recently added handler with this owner and tag; false if none.
  bool remove(const HandleTarget* owner, const void* tag) {
    HandleId oid = owner ? owner->handleId() : HandleId{};
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
      if (it->owner == oid && it->tag == tag) {
        handlers_.erase(std::next(it).base());
        return true;
      }
    return false;
  }
  template <class T>
  bool remove(T* owner, void (T::*method)(Args...)) {
    return remove(owner, tagOf(method));
  }
  bool removeId(uint64_t id) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](auto& h) { return h.id == id; });
    if (it == handlers_.end()) return false;
    handlers_.erase(it);
    return true;
  }
  template <class T>
  bool contains(T* owner, void (T::*method)(Args...)) const {
    HandleId oid = owner->handleId();
    const void* tag = tagOf(method);
    return std::any_of(handlers_.begin(), handlers_.end(),
                       [&](auto& h) { return h.owner == oid && h.tag == tag; });
  }
  void clear() { handlers_.clear(); }
  size_t size() const { return handlers_.size(); }

  void raise(Args... args) {
    std::vector<uint64_t> ids;
    ids.reserve(handlers_.size());
    for (auto& h : handlers_) ids.push_back(h.id);
    for (uint64_t id : ids) {
      auto it =
          std::find_if(handlers_.begin(), handlers_.end(), [&](auto& h) { return h.id == id; });
      if (it == handlers_.end()) continue;  // removed by an earlier handler
      if (it->owned && !SlotTable::get().resolve(it->owner)) {
        handlers_.erase(it);  // owner died: drop, never call
        continue;
      }
      Fn fn = it->fn;  // the handler may remove itself while running
      fn(args...);
    }
  }

  // One tag object per distinct member function value.
  template <class M>
  static const void* tagOf(M m) {
    static std::vector<std::pair<M, std::unique_ptr<char>>> items;
    for (auto& [k, v] : items)
      if (k == m) return v.get();
    items.emplace_back(m, std::make_unique<char>());
    return items.back().second.get();
  }

 private:
  struct Handler {
    uint64_t id;
    HandleId owner;
    bool owned;
    const void* tag;
    Fn fn;
  };
  std::vector<Handler> handlers_;
  uint64_t nextId_ = 1;
};

}  // namespace sd
