/*
 * Keeps the effective active state of a tree of objects and turns its changes into component
 * hooks. A changed active flag or parent leads to refreshActive, which works out the state from
 * the parent's and goes on down the children, calling activateComponents or deactivateComponents
 * where it flips. attach and setEnabled take a single component through the same steps: create
 * once, go live, then enable. Hooks may call back into these methods, so flags are set before a
 * hook runs and tested again after it. Routines and delayed calls are handed to the engine's
 * scheduler under the component's handle id.
 */
#include "engine/object.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace sd {

// --- GameObject ---------------------------------------------------------------

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

// Setting the value it already has does nothing, not even an event. The event goes out before
// refreshActive, so it precedes whatever the hooks emit.
void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (Engine* e = Engine::current()) e->markVisibleChange();
  // Every explicit change while the scene runs goes to the events stream: panels,
  // cameras, pickups. Objects still being built for a load are not reported.
  if (Engine* e = Engine::current(); e && e->events().enabled()) {
    bool staged = false;
    for (const GameObject* o = this; o; o = o->parent_) staged = staged || o->staging_;
    if (!staged) e->events().emit("active", {{"path", path()}, {"active", active}});
  }
  refreshActive();
}

// A child is first moved to the scene root with its world pose kept, so the flag lands on a root.
// Clearing the flag does not move it back.
void GameObject::setSurvivesLoad(bool v) {
  if (v && parent_) setParent(nullptr, true);
  survivesLoad_ = v;
}

void GameObject::refreshActive() {
  // A root counts as active only while it is in the world's root list, so a newly built object
  // stays dormant. A child reads its parent's stored result, which is why parents must be
  // refreshed first.
  bool want = activeSelf_ && !destroyed_ && (parent_ ? parent_->activeInHierarchy_ : inWorld_);
  if (want != activeInHierarchy_) {
    activeInHierarchy_ = want;
    if (want)
      activateComponents();
    else
      deactivateComponents();
  }
  // A hook above may have changed this object's state again; children follow
  // whatever it is now.
  std::vector<GameObject*> kids = children_;
  // The walk uses a copy because a hook may reparent objects and so change children_. A child that
  // has moved away is skipped; its own setParent has already refreshed it.
  for (GameObject* c : kids)
    if (c->parent_ == this) c->refreshActive();
}

void GameObject::activateComponents() {
  // The loop goes by index and rereads the size because a hook may attach components and
  // reallocate the vector. It stops as soon as a hook deactivates the object.
  for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (!c->created_) {
      c->created_ = true;
      c->onCreate();
    }
    // Tested again because onCreate may have disabled or destroyed the component, or deactivated
    // its object.
    if (c->enabled_ && !c->live_ && activeInHierarchy_ && !c->destroyed_) {
      world_->goLive(*c);
      c->onEnable();
    }
  }
}

void GameObject::deactivateComponents() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->live_) continue;
    world_->leaveLive(*c);
    // setEnabled(false) makes no such call: routines are tied to the object's activation, not to
    // the enabled flag.
    c->stopAllRoutines();
    c->onDisable();
  }
}

// Takes one segment at a time: "Body/Door" looks for Body, then for Door under it. Empty and "."
// segments are skipped, and an empty path gives this object. The first child with a matching name
// is taken without going back to try a namesake.
GameObject* GameObject::find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (seg.empty() || seg == ".") continue;
    const GameObject* next = nullptr;
    for (GameObject* c : cur->children_)
      if (c->name_ == seg) {
        next = c;
        break;
      }
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
  std::string p = name_;
  for (const GameObject* o = parent_; o; o = o->parent_) {
    if (o->staging_) break;  // the hidden root a scene is built under
    p = o->name_ + "/" + p;
  }
  return p;
}

void GameObject::setParent(GameObject* parent, bool keepWorldPose, int index) {
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // The world pose must be read before the parent changes, since it depends on the old one.
  glm::vec3 wp = transform_.position();
  glm::quat wr = transform_.rotation();
  glm::vec3 ws = transform_.lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (inWorld_) {
    world_->removeRoot(*this);
  }
  parent_ = parent;
  transform_.touch();
  if (parent) {
    auto& sib = parent->children_;
    if (index < 0 || index >= static_cast<int>(sib.size()))
      sib.push_back(this);
    else
      sib.insert(sib.begin() + index, this);
    inWorld_ = false;
  } else {
    inWorld_ = true;
    world_->addRoot(*this, index);
  }
  if (keepWorldPose) {
    transform_.setPosition(wp);
    transform_.setRotation(wr);
    glm::vec3 ps = parent ? parent->transform().lossyScale() : glm::vec3(1);
    // A world scale of 2 under a parent scaled by 4 becomes a local 0.5. The floor avoids dividing
    // by zero under a parent scaled to nothing.
    transform_.setLocalScale(ws / glm::max(ps, glm::vec3(1e-6f)));
  }
  // Comes last, so hooks see the final parent and pose.
  refreshActive();
}

// The owner and type are filled in before any hook can use them. On an inactive object no hook
// runs here; activateComponents does it later.
Component& GameObject::attach(std::unique_ptr<Component> c, std::type_index type) {
  c->object_ = this;
  c->type_ = Registry::get().find(type);
  components_.push_back(std::move(c));
  Component& ref = *components_.back();
  if (activeInHierarchy_) {
    if (!ref.created_) {
      ref.created_ = true;
      ref.onCreate();
    }
    if (ref.enabled_ && !ref.live_ && activeInHierarchy_ && !ref.destroyed_) {
      world_->goLive(ref);
      ref.onEnable();
    }
  }
  return ref;
}

// --- Component ----------------------------------------------------------------

Component::~Component() = default;

const std::string& Component::typeName() const {
  static const std::string none;
  return type_ ? type_->name : none;
}

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (Engine* en = Engine::current()) en->markVisibleChange();
  if (!object_ || destroyed_) return;
  if (e && object_->activeInHierarchy()) {
    // Normally attach or activateComponents has already created it, even when disabled. This
    // covers a component enabled by an earlier one's hook before the activation loop gets to it.
    if (!created_) {
      created_ = true;
      onCreate();
    }
    if (!live_ && enabled_) {
      world().goLive(*this);
      onEnable();
    }
  } else if (!e && live_) {
    world().leaveLive(*this);
    onDisable();
  }
}

RoutineHandle Component::startRoutine(Routine r) {
  if (destroyed_ || !object_ || !object_->activeInHierarchy()) {
    logError("routine not started: '" + object_->name() + "' is inactive");
    return {};
  }
  return engine().scheduler().start(std::move(r), handleId());
}

void Component::stopRoutine(RoutineHandle h) { engine().scheduler().stop(h); }

void Component::stopAllRoutines() {
  if (Engine::current()) engine().scheduler().stopAll(handleId());
}

void Component::invokeImpl(const void* tag, std::function<void()> fn, double delay, bool real) {
  if (destroyed_) return;
  Engine& e = engine();
  // The due time is absolute, so it must be read from the clock that matches the time base: at
  // time 5 a delay of 2 falls due at 7.
  double now = real ? e.clock().realTime() : e.clock().time();
  e.scheduler().scheduleTagged(real ? TimeBase::Real : TimeBase::Game, now + delay, handleId(),
                               tag, std::move(fn));
}

void Component::invoke(const std::string& methodName, double delay) {
  if (!type_ || !type_->method(methodName)) {
    logError("invoke: " + typeName() + " has no method '" + methodName + "'");
    return;
  }
  const MethodInfo* m = type_->method(methodName);
  invokeImpl(m, [this, m] { m->call(*this, nullptr); }, delay, false);
}

bool Component::isInvokingImpl(const void* tag) const {
  return engine().scheduler().hasCalls(handleId(), tag);
}

void Component::cancelInvoke() {
  if (Engine::current()) engine().scheduler().cancelCalls(handleId());
}

}  // namespace sd
