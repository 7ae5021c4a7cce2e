/*
 * Turns the enabled canvases into a flat list of placed nodes, then uses that list to find what
 * lies under a point, to deliver presses, drags, releases and clicks, and to fingerprint what is
 * shown. Each canvas is laid out in two passes, one that settles widget state and one that places
 * objects, and hit tests read the result backwards. Pointer work runs once a frame through
 * update(), which shares one cached layout among its steps and drops it at the end. The state of a
 * held pointer outlives the frame, so a press stays with its widget.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/engine.h"
#include "engine/hash.h"

namespace sd {

namespace {

// glm indexes matrices by column, so the third column holds the translation.
glm::mat3 translate2(glm::vec2 t) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(t, 1.0f);
  return m;
}

// Rotation (about z) and scale of an element around its pivot, from its Transform.
glm::mat3 elementMatrix(const Transform& tr, glm::vec2 pivot) {
  glm::vec3 s = tr.localScale();
  const glm::quat& q = tr.localRotation();
  // A quaternion and its negative are the same rotation, so w near 1 and w near -1 both mean
  // unrotated.
  bool rotated = q.w < 0.9999999f && q.w > -0.9999999f;
  if (!rotated && s.x == 1.0f && s.y == 1.0f) return glm::mat3(1.0f);
  glm::mat3 m(1.0f);
  if (rotated) {
    glm::vec3 x = q * glm::vec3(1, 0, 0);
    float a = std::atan2(x.y, x.x);  // y down: a positive angle turns clockwise on screen
    float c = std::cos(a), sn = std::sin(a);
    m[0] = glm::vec3(c, sn, 0);
    m[1] = glm::vec3(-sn, c, 0);
  }
  glm::mat3 sc(1.0f);
  sc[0][0] = s.x;
  sc[1][1] = s.y;
  // Read right to left: the pivot goes to the origin, scale and then rotation apply, and it goes
  // back, so the pivot stays put. With pivot (50, 20), scale 2 and no rotation, point (60, 20)
  // becomes (10, 0), (20, 0), then (70, 20).
  return translate2(pivot) * m * sc * translate2(-pivot);
}

template <class T>
T* liveComponent(const GameObject& o) {
  for (auto& c : o.components())
    if (c->isActiveAndEnabled())
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
  return nullptr;
}

// Lays out one canvas tree into a shared UiLayout. prepass() must cover the whole tree before
// walk() starts: a toggle may hide an object that comes earlier in the tree, and slider anchors
// must be set before rectangles are computed from them.
struct Builder {
  UiLayout& out;
  std::unordered_set<const GameObject*> hidden;
  Canvas* canvas = nullptr;

  void prepass(GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* t = dynamic_cast<Toggle*>(c.get()); t && !t->isOn && t->graphic)
        hidden.insert(t->graphic.get());
      if (auto* s = dynamic_cast<Slider*>(c.get())) s->syncVisuals();
      // Tints are keyed by Image, so when two widgets share one, the widget visited last decides.
      if (auto* sel = dynamic_cast<Selectable*>(c.get()))
        if (Image* img = sel->graphic()) out.tints[img] = sel->tint();
    }
    for (GameObject* ch : o.children()) prepass(*ch);
  }

  // Adds an object before its children, so nodes come out in drawing order and a parent's index is
  // lower than its children's. Returning early leaves out the whole subtree.
  void walk(GameObject& o, int parent, const UiRect& parentRect, const glm::mat3& parentM,
            bool isRoot) {
    if (!o.activeInHierarchy() || hidden.count(&o)) return;
    UiNode n;
    n.object = &o;
    n.canvas = canvas;
    n.parent = parent;
    n.rect = o.getComponent<RectTransform>();
    // The root takes the given rectangle and matrix as they are; its own RectTransform and
    // Transform do not move it.
    if (isRoot) {
      n.local = parentRect;
      n.toScreen = parentM;
    } else {
      glm::vec2 pivot(0.5f);
      if (n.rect) {
        n.local = n.rect->computeRect(parentRect);
        pivot = n.rect->pivot;
      } else {
        // Without a RectTransform the parent's rectangle is shifted by the local position: 0 to
        // 100 with position 10 becomes 10 to 110.
        glm::vec3 lp = o.transform().localPosition();
        n.local = {parentRect.min + glm::vec2(lp), parentRect.max + glm::vec2(lp)};
      }
      glm::vec2 pv = n.local.min + n.local.size() * pivot;
      n.toScreen = parentM * elementMatrix(o.transform(), pv);
    }
    if (n.rect) n.rect->setLayoutResult(n.local, n.toScreen);
    int idx = static_cast<int>(out.nodes.size());
    out.nodes.push_back(n);
    out.index[&o] = idx;
    UiRect local = n.local;
    glm::mat3 m = n.toScreen;
    std::vector<GameObject*> kids = o.children();
    for (GameObject* ch : kids) walk(*ch, idx, local, m, false);
  }
};

// Goes on after the first blocking component, as a later Image may still supply the shape. The
// caller must pass the shape in as null, since only an unset one is filled. Widgets block whether
// or not they accept presses; press() asks that later.
bool blocksPointer(const GameObject& o, const Image** shapeImage) {
  bool blocks = false;
  for (auto& c : o.components()) {
    if (!c->isActiveAndEnabled()) continue;
    Component* p = c.get();
    if (auto* img = dynamic_cast<const Image*>(p)) {
      if (img->raycastTarget) {
        blocks = true;
        if (!*shapeImage) *shapeImage = img;
      }
    } else if (auto* t = dynamic_cast<const Text*>(p)) {
      if (t->raycastTarget) blocks = true;
    } else if (dynamic_cast<const PointerHandler*>(p)) {
      blocks = true;
    }
  }
  return blocks;
}

// Drags and releases look the target up again through this, since it may have been disabled or
// destroyed after the press.
PointerHandler* liveHandler(Component* c) {
  if (!c || !c->isActiveAndEnabled()) return nullptr;
  return dynamic_cast<PointerHandler*>(c);
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  // Looked at when the window asks, after the frame's routines and animations
  // have run, so it sees a change in the frame that made it (once a frame).
  engine.addVisibleProbe([this] {
    // The second test lets one more pass run after the last canvas goes: the print falls to 0, the
    // change is marked, and later frames stop here.
    if (canvases_.empty() && lookPrint_ == 0) return;
    const uint64_t frame = engine_.clock().frameCount();
    if (frame == lookFrame_) return;
    lookFrame_ = frame;
    const uint64_t print = computeLookPrint();
    if (print != lookPrint_) engine_.markVisibleChange();
    lookPrint_ = print;
  });
}

// Builds a layout of its own, since layout_ holds only during update(). Though const, this also
// syncs sliders and stores results in the RectTransforms.
uint64_t UiSystem::computeLookPrint() const {
  if (canvases_.empty()) return 0;
  const UiLayout layout = buildLayout();
  Fnv1a f;
  f.add(engine_.screenWidth());
  f.add(engine_.screenHeight());
  for (const UiNode& n : layout.nodes) {
    bool drawn = false;
    for (auto& c : n.object->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* img = dynamic_cast<const Image*>(c.get())) {
        f.add(img->color);
        f.text(img->texture);
        f.add(img->shape);
        f.add(img->cornerRadius);
        f.add(img->preserveAspect);
        f.add(img->fillMethod);
        f.add(img->fillAmount);
        f.add(img->fillOrigin);
        f.add(img->fillClockwise);
        // A press or a disabled widget changes only the tint, not the Image's own fields, so it
        // has to be hashed too.
        f.add(layout.tintOf(*img));
        drawn = true;
      } else if (auto* t = dynamic_cast<const Text*>(c.get())) {
        f.text(t->text);
        f.add(t->fontSize);
        f.add(t->color);
        f.add(t->hAlign);
        f.add(t->vAlign);
        const bool flags[] = {t->bold, t->wrap, t->shadow, t->outline};
        f.add(flags);
        drawn = true;
      }
    }
    // Only what draws counts: a grouping object moving moves its children, which are hashed.
    if (drawn) {
      f.add(n.toScreen);
      f.add(n.local);
    }
  }
  for (const ImmediateTexture& t : immediateTextures()) {
    f.add(t.screenRect);
    f.text(t.texture);
    f.add(t.color);
    f.add(t.flipV);
  }
  return f.value();
}

// Removing first keeps one entry per canvas. A canvas added again gets a higher serial and so
// comes after others of equal sortOrder.
uint64_t UiSystem::addCanvas(Canvas& c) {
  removeCanvas(c);
  uint64_t s = nextSerial_++;
  canvases_.push_back({&c, s});
  return s;
}

void UiSystem::removeCanvas(Canvas& c) {
  std::erase_if(canvases_, [&](const Entry& e) { return !e.canvas || e.canvas.get() == &c; });
}

std::vector<Canvas*> UiSystem::canvases() const {
  std::vector<const Entry*> live;
  for (auto& e : canvases_) {
    Canvas* c = e.canvas.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    // The search starts at the parent so that the canvas does not find itself.
    GameObject* up = c->gameObject().parent();
    if (up && up->getComponentInParent<Canvas>()) continue;  // part of an outer tree
    live.push_back(&e);
  }
  // For example, (sortOrder, serial) pairs (0, 3), (5, 1), (0, 2) come out as (0, 2), (0, 3), (5,
  // 1).
  std::stable_sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) {
    int sa = a->canvas->sortOrder, sb = b->canvas->sortOrder;
    return sa != sb ? sa < sb : a->serial < b->serial;
  });
  std::vector<Canvas*> out;
  for (auto* e : live) out.push_back(e->canvas.get());
  return out;
}

UiLayout UiSystem::buildLayout() const {
  return buildLayout(glm::vec2(engine_.screenWidth(), engine_.screenHeight()));
}

UiLayout UiSystem::buildLayout(glm::vec2 screen) const {
  UiLayout out;
  for (Canvas* c : canvases()) {
    GameObject& root = c->gameObject();
    float s = 1.0f;
    if (auto* sc = root.getComponent<CanvasScaler>(); sc && sc->isActiveAndEnabled())
      s = sc->scaleFor(screen);
    // The canvas is laid out in scaled units and the matrix brings it back to pixels. A 1920x1080
    // screen with scale 1.5 gives a 1280x720 canvas, whose right edge at 1280 maps to pixel 1920.
    glm::mat3 m(1.0f);
    m[0][0] = m[1][1] = s;
    Builder b{out, {}, c};
    b.prepass(root);
    b.walk(root, -1, UiRect{{0, 0}, screen / s}, m, true);
  }
  return out;
}

// Walks the nodes from last drawn to first and stops at the first that blocks. A hit may have an
// object but no handler; it still keeps the press from what lies behind.
UiHit UiSystem::raycast(const UiLayout& layout, glm::vec2 p) {
  for (auto it = layout.nodes.rbegin(); it != layout.nodes.rend(); ++it) {
    const UiNode& n = *it;
    const Image* shape = nullptr;
    if (!blocksPointer(*n.object, &shape)) continue;
    // An element scaled to nothing has no usable inverse and cannot be hit.
    if (std::abs(glm::determinant(n.toScreen)) < 1e-12f) continue;
    glm::vec2 q(glm::inverse(n.toScreen) * glm::vec3(p, 1.0f));
    if (!n.local.contains(q)) continue;
    if (shape && shape->shape == ImageShape::Circle) {
      glm::vec2 half = n.local.size() * 0.5f;
      // Dividing by the half size turns the ellipse into a unit circle. In a 200x100 rectangle, a
      // point 80 right of and 40 below the centre gives (0.8, 0.8), whose squared length 1.28 is a
      // miss.
      glm::vec2 d = (q - n.local.center()) / glm::max(half, glm::vec2(1e-6f));
      if (glm::dot(d, d) > 1.0f) continue;
    }
    UiHit hit;
    hit.object = n.object;
    for (GameObject* o = n.object; o; o = o->parent()) {
      for (auto& c : o->components())
        if (c->isActiveAndEnabled())
          if (auto* h = dynamic_cast<PointerHandler*>(c.get())) {
            hit.widget = c.get();
            hit.handler = h;
            return hit;
          }
      // Tested after the components, so a handler on the canvas object itself still counts.
      if (n.canvas && o == &n.canvas->gameObject()) break;
    }
    return hit;
  }
  return {};
}

void UiSystem::update() {
  uint64_t frame = engine_.clock().frameCount();
  if (frame == lastFrame_) return;
  // Set before any handler runs, so an update() call made from one returns at once.
  lastFrame_ = frame;
  layoutBuilt_ = false;
  Input& in = engine_.input();
  const std::vector<Input::Touch> touches = in.touches();
  for (const auto& t : touches) process({true, t.id}, t.position, t.began, t.ended, !t.ended);
  // Fingers that vanished without lifting (the window lost them).
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    // The mouse entry always counts as present; only touches are dropped here. They are released
    // at their last position so the widget's press does not stay held.
    bool present = !it->first.first || std::any_of(touches.begin(), touches.end(), [&](auto& t) {
      return t.id == it->first.second;
    });
    if (!present) {
      if (it->second.active) release(it->first, it->second, it->second.lastPos);
      it = pointers_.erase(it);
    } else {
      ++it;
    }
  }
  if (touches.empty())
    process({false, -1}, in.pointer(), in.pointerDown(), in.pointerUp(), in.pointerHeld());
  // Reuses the layout only if pointer work already built one; otherwise pointerOverUi() works the
  // answer out on demand.
  if (layoutBuilt_) {
    overUi_ = static_cast<bool>(raycast(layout_, in.pointer()));
    overUiFrame_ = frame;
  }
  layout_ = {};
  layoutBuilt_ = false;
}

const UiLayout& UiSystem::layout() {
  if (!layoutBuilt_) {
    layout_ = buildLayout();
    layoutBuilt_ = true;
  }
  return layout_;
}

bool UiSystem::pointerOverUi() const {
  const uint64_t frame = engine_.clock().frameCount();
  if (overUiFrame_ != frame) {
    overUi_ = static_cast<bool>(raycast(buildLayout(), engine_.input().pointer()));
    overUiFrame_ = frame;
  }
  return overUi_;
}

// The order of steps lets one frame hold several changes. A quick tap (down and up, not held) is
// pressed, then released below, giving a click. Up together with held ends the old press before a
// new one starts.
void UiSystem::process(PointerKey key, glm::vec2 pos, bool down, bool up, bool held) {
  PointerState& s = pointers_[key];
  if (up && held && s.active) release(key, s, pos);  // released and pressed again this frame
  if (down) {
    if (s.active) release(key, s, pos);
    press(key, s, pos);
  } else if (held && s.active) {
    drag(key, s, pos);
  }
  if (!held && s.active) release(key, s, pos);
  // Has to come last, because s refers to the entry being erased.
  if (key.first && !held) pointers_.erase(key);
}

PointerEvent UiSystem::makeEvent(PointerKey key, const PointerState& s, Component& target,
                                 glm::vec2 pos) {
  PointerEvent e;
  e.pointerId = key.second;
  e.touch = key.first;
  e.position = pos;
  e.pressPosition = s.pressPos;
  e.delta = pos - s.lastPos;
  // Screen position stands in when the target has no node or its matrix cannot be inverted.
  e.local = pos;
  if (const UiNode* n = layout().find(target.gameObject())) {
    e.rect = n->local;
    e.toScreen = n->toScreen;
    if (std::abs(glm::determinant(n->toScreen)) > 1e-12f)
      e.local = glm::vec2(glm::inverse(n->toScreen) * glm::vec3(pos, 1.0f));
  }
  // A fresh hit test rather than a rectangle check, so a target covered by another element does
  // not count as under the pointer.
  e.over = raycast(layout(), pos).widget == &target;
  return e;
}

// The pointer becomes active even when nothing takes the press. Its target then stays empty, so
// sliding onto a button later does not press that button.
void UiSystem::press(PointerKey key, PointerState& s, glm::vec2 pos) {
  s = {};
  s.active = true;
  s.pressPos = s.lastPos = pos;
  UiHit hit = raycast(layout(), pos);
  if (!hit.handler || !hit.handler->acceptsPointer()) return;
  s.target = hit.widget;
  PointerEvent e = makeEvent(key, s, *hit.widget, pos);
  hit.handler->onPointerDown(e);
}

void UiSystem::drag(PointerKey key, PointerState& s, glm::vec2 pos) {
  Component* c = s.target.get();
  if (PointerHandler* h = liveHandler(c)) {
    PointerEvent e = makeEvent(key, s, *c, pos);
    h->onPointerDrag(e);
  }
  // Updated after the event is made, since its delta is measured from the previous position.
  s.lastPos = pos;
}

void UiSystem::release(PointerKey key, PointerState& s, glm::vec2 pos) {
  // Cleared before handlers run; process() tests this flag again and would otherwise release
  // twice.
  s.active = false;
  Ref<Component> target = s.target;
  s.target.reset();
  Component* c = target.get();
  PointerHandler* h = liveHandler(c);
  if (!h) return;
  PointerEvent e = makeEvent(key, s, *c, pos);
  h->onPointerUp(e);
  // onPointerUp may have destroyed or disabled the widget, so the target is checked before h is
  // used again.
  if (e.over && target && h->acceptsPointer()) h->onPointerClick(e);
}

void UiSystem::drawTexture(const UiRect& screenRect, const std::string& texture, glm::vec4 color,
                           bool flipV) {
  uint64_t frame = engine_.clock().frameCount();
  // Dropping older entries here keeps the queue to one frame's worth. Readers filter by frame as
  // well, because a frame that draws nothing leaves the old entries in place.
  std::erase_if(immediate_, [&](const ImmediateTexture& t) { return t.frame != frame; });
  immediate_.push_back({screenRect, texture, color, flipV, frame});
}

std::vector<ImmediateTexture> UiSystem::immediateTextures() const {
  uint64_t frame = engine_.clock().frameCount();
  std::vector<ImmediateTexture> out;
  for (auto& t : immediate_)
    if (t.frame == frame) out.push_back(t);
  return out;
}

bool clickPath(World& world, const std::string& path) {
  GameObject* o = world.findByPath(path);
  if (!o || !o->activeInHierarchy()) return false;
  // An object with both a Button and a Toggle gets only the Button's click.
  if (auto* b = o->getComponent<Button>()) return b->performClick();
  if (auto* t = o->getComponent<Toggle>()) return t->performClick();
  return false;
}

}  // namespace sd
