/*
 * Owns the game objects, copies trees of them, tears them down and runs their components' hooks.
 * objects_ holds the owning pointers, while the root, live and pending lists hold plain ones, so
 * teardown cleans those lists before it frees anything. goLive() and leaveLive() decide which
 * components take part, compactLive() drops stale entries later, and pass() calls one hook over a
 * copy of a list. A component has to go through flushStarts() before a pass will call it.
 * destroy() only marks and queues; flushDestroyed() runs the hooks and frees.
 */
#include "engine/world.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

namespace {
// Index in the high half, generation in the low: index 2, generation 5 gives 0x200000005. The cast
// comes before the shift so that the index has 64 bits to move into.
uint64_t key(HandleId id) { return (uint64_t(id.index) << 32) | id.generation; }
}  // namespace

World::World() = default;

// A full clear, so that created components still get onDestroy.
World::~World() { clear(false); }

GameObject& World::create(std::string name, GameObject* parent, bool activate) {
  auto obj = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& o = *obj;
  objects_.emplace(&o, std::move(obj));
  // Set before setParent(), so that attaching already sees the requested state.
  o.activeSelf_ = activate;
  o.setParent(parent, false);
  return o;
}

// Copies a subtree without attaching it or running its hooks. `map` gathers source handle to copy
// for objects, transforms and components, and `clones` lists the copied components; instantiate()
// needs both once the whole tree exists.
GameObject& World::cloneTree(const GameObject& src,
                             std::unordered_map<uint64_t, HandleTarget*>& map,
                             std::vector<Component*>& clones) {
  auto obj = std::make_unique<GameObject>(*this, src.name_);
  GameObject& o = *obj;
  objects_.emplace(&o, std::move(obj));
  o.tag_ = src.tag_;
  o.activeSelf_ = src.activeSelf_;
  o.transform_.setLocalPosition(src.transform_.localPosition());
  o.transform_.setLocalRotation(src.transform_.localRotation());
  o.transform_.setLocalScale(src.transform_.localScale());
  map[key(src.handleId())] = &o;
  map[key(src.transform_.handleId())] = &o.transform_;
  for (auto& c : src.components_) {
    // A component waiting for its flush is not carried into the copy.
    if (c->destroyed_) continue;
    const TypeInfo* t = c->type_;
    if (!t || !t->clone) {
      // One component that cannot be copied is logged and left out; the rest of the tree is still
      // copied.
      logError("copy of '" + src.name_ + "': component " +
               (t ? t->name : std::string("(unregistered)")) + " cannot be copied");
      continue;
    }
    std::unique_ptr<Component> copy = t->clone(*c);
    // The copy belongs to the new object, and instantiate() reads type_ to reach its fields.
    copy->object_ = &o;
    copy->type_ = t;
    map[key(c->handleId())] = copy.get();
    clones.push_back(copy.get());
    o.components_.push_back(std::move(copy));
  }
  for (GameObject* child : src.children_) {
    GameObject& cc = cloneTree(*child, map, clones);
    // Linked directly, not through setParent(): the tree is attached once, at its root. Children
    // keep the source's order.
    cc.parent_ = &o;
    o.children_.push_back(&cc);
  }
  return o;
}

GameObject& World::instantiate(const GameObject& source, const glm::vec3& position,
                               const glm::quat& rotation, GameObject* parent) {
  std::unordered_map<uint64_t, HandleTarget*> map;
  std::vector<Component*> clones;
  GameObject& root = cloneTree(source, map, clones);
  // Gives null for a handle from outside the copied tree.
  auto lookup = [&](HandleId id) -> HandleTarget* {
    auto it = map.find(key(id));
    return it == map.end() ? nullptr : it->second;
  };
  // Waits until the whole tree is copied, because a field may refer to an object that was cloned
  // after its own.
  for (Component* c : clones)
    for (const FieldInfo& f : c->type_->fields)
      if (f.remap) f.remap(*c, lookup);
  // Place it before it goes live, so onCreate sees the final pose.
  root.parent_ = parent;
  // The parent is lent only for these two calls, so that the world pose is worked out against it.
  // It is cleared again afterwards, so that setParent() finds an unattached object and does the
  // real linking.
  root.transform_.setPosition(position);
  root.transform_.setRotation(rotation);
  root.parent_ = nullptr;
  root.setParent(parent, true);
  return root;
}

GameObject& World::instantiate(const GameObject& source, GameObject* parent) {
  return instantiate(source, source.transform().position(), source.transform().rotation(),
                     parent);
}

// Flags the subtree and its components at once. Passes and flushStarts() test the flag, so none of
// them is called again while it waits to be freed.
void World::markDestroyed(GameObject& o) {
  o.destroyed_ = true;
  for (auto& c : o.components_) c->destroyed_ = true;
  for (GameObject* ch : o.children_) markDestroyed(*ch);
}

// The flag keeps an object from being queued twice. A child destroyed before its parent is queued
// as well as the parent; flushDestroyed() sorts that out.
void World::destroy(GameObject& o) {
  if (o.destroyed_) return;
  markDestroyed(o);
  doomed_.push_back(&o);
}

void World::destroy(Component& c) {
  if (c.destroyed_) return;
  c.destroyed_ = true;
  doomedComponents_.push_back(&c);
}

void World::destroyNow(GameObject& o) { destroyBatch({&o}); }

// No victim may lie under another, or the shared subtree would enter `order` twice and get
// onDestroy twice. Unlinking and freeing wait until the hooks have run.
void World::destroyBatch(const std::vector<GameObject*>& victims) {
  // Hooks run top-down: onDisable for the whole batch, then onDestroy.
  std::vector<GameObject*> order;
  for (GameObject* v : victims) {
    markDestroyed(*v);
    std::vector<GameObject*> stack{v};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      order.push_back(g);
      // Pushed in reverse so that the first child is popped first: A with children B and C gives
      // A, B, C.
      for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(*it);
    }
  }
  // Without a current engine there is no scheduler to clean up, and those steps are skipped.
  Scheduler* sched = Engine::current() ? &engine().scheduler() : nullptr;
  for (GameObject* g : order) {
    for (auto& c : g->components_) {
      if (c->live_) {
        leaveLive(*c);
        if (sched) sched->stopAll(c->handleId());
        c->onDisable();
      }
    }
    g->activeInHierarchy_ = false;
  }
  for (GameObject* g : order)
    for (auto& c : g->components_) {
      // Done for components that were not live too, and again for the others, since an onDisable
      // above may have started a routine.
      if (sched) {
        sched->stopAll(c->handleId());
        sched->cancelCalls(c->handleId());
      }
      if (c->created_) c->onDestroy();
    }
  bool rootsChanged = false;
  for (GameObject* v : victims) {
    // Only the victims are unlinked; their descendants are freed along with them. A victim with
    // neither parent nor inWorld_ was never attached and is in no list here.
    if (v->parent_) {
      auto& sib = v->parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), v), sib.end());
    } else if (v->inWorld_) {
      v->inWorld_ = false;
      rootsChanged = true;
    }
  }
  if (rootsChanged)
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(),
                                [](GameObject* r) { return r->destroyed_ && !r->inWorld_; }),
                 roots_.end());
  // These sweeps read flags through the pointers, so they must come before the objects are freed.
  compactLive();
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                     [](Component* c) { return c->destroyed_; }),
                      pendingStart_.end());
  for (auto it = order.rbegin(); it != order.rend(); ++it) objects_.erase(*it);
}

void World::flushDestroyed() {
  // Hooks may destroy more; loop until quiet, within a bound: hooks that keep
  // destroying what they make would never let the frame end.
  constexpr int kMaxRounds = 1000;
  int round = 0;
  for (; round < kMaxRounds && (!doomed_.empty() || !doomedComponents_.empty()); ++round) {
    std::vector<Component*> comps;
    // Swapped out so that whatever the hooks destroy lands in a fresh queue for the next round,
    // not in the list being walked.
    comps.swap(doomedComponents_);
    for (Component* c : comps) {
      GameObject& o = *c->object_;
      if (objects_.find(&o) == objects_.end()) continue;
      if (c->live_) {
        leaveLive(*c);
        c->stopAllRoutines();
        c->onDisable();
      }
      c->cancelInvoke();
      // Repeated because onDisable may have started a routine.
      c->stopAllRoutines();
      if (c->created_) c->onDestroy();
      compactLive();
      pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), c),
                          pendingStart_.end());
      auto& v = o.components_;
      // Erasing the owning pointer frees the component, so it comes after the lists above have
      // dropped it.
      v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; }), v.end());
    }
    std::vector<GameObject*> objs;
    objs.swap(doomed_);
    std::vector<GameObject*> alive;
    // Looked up by address only, since the object may be gone: clear() frees whole trees while a
    // descendant can still be queued here.
    for (GameObject* o : objs)
      if (objects_.find(o) != objects_.end()) alive.push_back(o);
    // A doomed child of a doomed parent goes with its parent.
    std::vector<GameObject*> tops;
    for (GameObject* o : alive) {
      bool underDoomed = false;
      for (GameObject* p = o->parent_; p; p = p->parent_)
        underDoomed = underDoomed || std::find(alive.begin(), alive.end(), p) != alive.end();
      // With A and its child B both queued, only A is kept, as destroyBatch() requires.
      if (!underDoomed) tops.push_back(o);
    }
    if (!tops.empty()) destroyBatch(tops);
  }
  if (round == kMaxRounds && (!doomed_.empty() || !doomedComponents_.empty()))
    logError("destruction still going on after " + std::to_string(kMaxRounds) +
             " rounds in one frame (onDestroy destroying what it makes?): " +
             std::to_string(doomed_.size()) + " objects and " + std::to_string(doomedComponents_.size()) +
             " components wait for the next frame");
}

void World::clear(bool keepSurvivors) {
  // Gathered first, because destroyBatch() changes roots_.
  std::vector<GameObject*> victims;
  for (GameObject* r : roots_)
    if (!(keepSurvivors && r->survivesLoad_)) victims.push_back(r);
  if (!victims.empty()) destroyBatch(victims);
  flushDestroyed();
  if (!keepSurvivors) {
    // Anything left over (objects never attached) goes too.
    objects_.clear();
    // The objects just freed got no hooks. These lists are emptied because they could still point
    // at them.
    roots_.clear();
    live_.clear();
    livePhysics_.clear();
    liveFrame_.clear();
    liveLate_.clear();
    pendingStart_.clear();
  }
}

void World::addRoot(GameObject& o, int index) {
  // With three roots, index 1 inserts before the second; 3 or -1 appends.
  if (index < 0 || index >= static_cast<int>(roots_.size()))
    roots_.push_back(&o);
  else
    roots_.insert(roots_.begin() + index, &o);
}

void World::removeRoot(GameObject& o) {
  roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end());
  o.inWorld_ = false;
}

GameObject* World::findWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  std::function<bool(GameObject*)> walk = [&](GameObject* g) {
    // An inactive object cuts off its whole subtree.
    if (!g->activeInHierarchy_ || g->destroyed_) return false;
    if (g->tag_ == tag) {
      found = g;
      return true;
    }
    for (GameObject* c : g->children_)
      if (walk(c)) return true;
    return false;
  };
  for (GameObject* r : roots_)
    if (walk(r)) break;
  return found;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  forEachObject([&](GameObject& g) {
    if (g.activeInHierarchy_ && !g.destroyed_ && g.tag_ == tag) out.push_back(&g);
  });
  return out;
}

GameObject* World::findByName(std::string_view name) const {
  GameObject* found = nullptr;
  forEachObject([&](GameObject& g) {
    // The first match in depth-first order wins; the walk still runs to its end, as
    // forEachObject() has no early stop.
    if (!found && g.activeInHierarchy_ && !g.destroyed_ && g.name_ == name) found = &g;
  });
  return found;
}

GameObject* World::findByPath(std::string_view path) const {
  // "Canvas/HUD/PausePanel" splits into "Canvas" and "HUD/PausePanel". Without a slash, `first` is
  // the whole path.
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (GameObject* r : roots_) {
    if (r->name_ != first || r->destroyed_) continue;
    if (slash == std::string_view::npos) return r;
    // Roots may share a name, so a failed lookup moves on to the next one.
    if (GameObject* g = r->find(path.substr(slash + 1))) return g;
  }
  return nullptr;
}

void World::forEachObject(const std::function<void(GameObject&)>& fn) const {
  std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // Runs before the children are read, so children that fn adds here are visited too. fn must
    // not free objects still on the stack.
    fn(*g);
    for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(*it);
  }
}

void World::goLive(Component& c) {
  c.live_ = true;
  // A component switched off and on again before compactLive() is still listed; it keeps its place
  // and is not added twice.
  if (!c.inLiveList_) {
    c.inLiveList_ = true;
    live_.push_back(&c);
    if (c.hooks_ & Component::kPhysicsHook) livePhysics_.push_back(&c);
    if (c.hooks_ & Component::kFrameHook) liveFrame_.push_back(&c);
    if (c.hooks_ & Component::kLateHook) liveLate_.push_back(&c);
  }
  if (!c.started_) pendingStart_.push_back(&c);
}

void World::leaveLive(Component& c) {
  c.live_ = false;
  // The entry stays until compactLive(), so a list is not changed under a loop.
  liveDirty_ = true;
}

void World::compactLive() {
  if (!liveDirty_) return;
  live_.erase(std::remove_if(live_.begin(), live_.end(),
                             [](Component* c) {
                               if (c->live_ && !c->destroyed_) return false;
                               c->inLiveList_ = false;
                               return true;
                             }),
              live_.end());
  // The hook lists rely on inLiveList_, which the sweep of live_ has just updated, so live_ must
  // come first.
  auto keep = [](std::vector<Component*>& list) {
    std::erase_if(list, [](Component* c) { return !c->inLiveList_; });
  };
  keep(livePhysics_);
  keep(liveFrame_);
  keep(liveLate_);
  liveDirty_ = false;
}

void World::flushStarts() {
  // onStart may enable more components; they start in the same flush.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    // Skips duplicates already started and components switched off since they were queued.
    if (c->started_ || !c->live_ || c->destroyed_) continue;
    // Set before the call, so that re-enabling itself inside onStart does not queue it again.
    c->started_ = true;
    c->onStart();
  }
  // A component switched off before its start stays queued and starts once it is live again.
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                     [](Component* c) { return c->started_ || c->destroyed_; }),
                      pendingStart_.end());
}

template <class Fn>
void World::pass(const std::vector<Component*>& list, Fn fn) {
  compactLive();
  snapshot_.assign(list.begin(), list.end());
  std::vector<Component*> snap;
  snap.swap(snapshot_);  // a nested pass (e.g. from a hook) gets its own buffer
  for (Component* c : snap)
    if (c->live_ && !c->destroyed_ && c->started_) fn(*c);
  // Hands the buffer back, so that its capacity serves the next pass.
  snap.swap(snapshot_);
}

void World::runPhysicsStep() {
  pass(livePhysics_, [](Component& c) { c.onPhysicsStep(); });
}
void World::runFrame() {
  pass(liveFrame_, [](Component& c) { c.onFrame(); });
}
void World::runLateFrame() {
  pass(liveLate_, [](Component& c) { c.onLateFrame(); });
}
void World::broadcastAppPause(bool paused) {
  // Walks live_ itself, as onAppPause has no filtered list.
  pass(live_, [paused](Component& c) { c.onAppPause(paused); });
}

}  // namespace sd

namespace sd {

void World::adoptStaged(GameObject& staging) {
  std::vector<GameObject*> kids = staging.children_;
  staging.children_.clear();
  for (GameObject* k : kids) {
    k->parent_ = nullptr;
    k->inWorld_ = true;
    roots_.push_back(k);
  }
  std::vector<GameObject*> order;
  // Settles the active flag for every object first and notes those that turned on, parents before
  // children. One inactive object turns off all below it.
  std::function<void(GameObject*, bool)> mark = [&](GameObject* g, bool parentActive) {
    bool want = parentActive && g->activeSelf_ && !g->destroyed_;
    if (want && !g->activeInHierarchy_) order.push_back(g);
    g->activeInHierarchy_ = want;
    for (GameObject* c : g->children_) mark(c, want);
  };
  for (GameObject* k : kids) mark(k, true);
  // Checked again, as activating an earlier object may have switched this one off.
  for (GameObject* g : order)
    if (g->activeInHierarchy_ && objects_.count(g)) g->activateComponents();
}

}  // namespace sd
