// The UI system (one per engine: engine().service<UiSystem>()): lays out every
// active canvas, finds what the pointer is over, and turns the pointer and
// touches of sd::Input into presses, drags, releases and clicks on widgets.
//
// Drawing order, which is also the reverse of hit order: canvases by sortOrder
// (equal orders in the order they were enabled), each tree depth first, parents
// before children, children in order. The pointer goes to the topmost element
// that blocks it: an active Image or Text with raycastTarget, or an object with
// a widget, whose rectangle (ellipse for circle images) contains the point. The
// press is delivered to the first widget on that object or its ancestors up to
// the canvas; a widget that is not interactable swallows it, so a panel or a
// greyed-out button never lets a press through to what lies behind.
//
// A press goes to that widget until released, however the pointer moves;
// releasing over the same widget is a click. Each finger is a pointer of its
// own; while any finger is down, the mouse pointer (which the window mirrors
// from the first finger) is ignored.
//
// update() runs once per frame from the Canvas components' onFrame, so it sees
// the input the window (or a script) fed at the start of the frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace sd {

class Engine;
class World;

// One laid-out object of a UI tree.
struct UiNode {
  GameObject* object = nullptr;
  RectTransform* rect = nullptr;  // nullptr: it stretches over its parent
  Canvas* canvas = nullptr;       // the root canvas of its tree
  UiRect local;                   // its rectangle in its own local units
  glm::mat3 toScreen{1.0f};       // local units to screen pixels
  int parent = -1;                // index of the parent node; -1 for a canvas
};

// A frame's layout. Holds plain pointers: use it within the frame it was built.
struct UiLayout {
  std::vector<UiNode> nodes;  // in drawing order
  std::unordered_map<const GameObject*, int> index;
  // State tints of widgets' graphics (absent: white).
  std::unordered_map<const Image*, glm::vec4> tints;

  const UiNode* find(const GameObject& o) const {
    auto it = index.find(&o);
    return it == index.end() ? nullptr : &nodes[it->second];
  }
  glm::vec4 tintOf(const Image& i) const {
    auto it = tints.find(&i);
    return it == tints.end() ? glm::vec4(1.0f) : it->second;
  }
};

struct UiHit {
  GameObject* object = nullptr;  // the topmost element under the point
  Component* widget = nullptr;   // the widget it belongs to (may be null)
  PointerHandler* handler = nullptr;
  explicit operator bool() const { return object != nullptr; }
};

// A texture drawn straight to the screen this frame (immediate-mode drawing,
// over the canvases): the minimap, debug views.
struct ImmediateTexture {
  UiRect screenRect;  // pixels
  std::string texture;
  glm::vec4 color{1.0f};
  bool flipV = false;
  uint64_t frame = 0;
};

class UiSystem {
 public:
  explicit UiSystem(Engine& engine);

  // Root canvases register while enabled (Canvas does it). Returns a serial
  // that orders canvases of equal sortOrder.
  uint64_t addCanvas(Canvas& c);
  void removeCanvas(Canvas& c);
  // Active root canvases in drawing order.
  std::vector<Canvas*> canvases() const;

  // Lays out every active canvas for the engine's screen size (or `screen`),
  // storing each RectTransform's result.
  UiLayout buildLayout() const;
  UiLayout buildLayout(glm::vec2 screen) const;
  // The topmost element under a screen point.
  UiHit raycast(glm::vec2 screenPoint) const { return raycast(buildLayout(), screenPoint); }
  static UiHit raycast(const UiLayout& layout, glm::vec2 screenPoint);

  // Delivers this frame's pointer and touches. Later calls in the same frame do nothing.
  void update();
  // Whether the mouse pointer is over a blocking UI element this frame (game code
  // that reacts to taps on the 3D view ignores those). Found at the update when it
  // laid out the UI for the pointer, otherwise when first asked in the frame.
  bool pointerOverUi() const;

  // A fingerprint of what the UI shows (every laid-out rectangle, every active
  // image's and text's look, the immediate textures); 0 with no canvas. Taken
  // whenever the engine's visible stamp is asked for (the window asks after every
  // frame); a change marks a visible change on the engine.
  uint64_t lookPrint() const { return lookPrint_; }
  uint64_t computeLookPrint() const;

  // Queues a texture to draw on top of the canvases this frame.
  void drawTexture(const UiRect& screenRect, const std::string& texture,
                   glm::vec4 color = glm::vec4(1.0f), bool flipV = false);
  // Those queued during the current frame.
  std::vector<ImmediateTexture> immediateTextures() const;

 private:
  struct PointerState {
    bool active = false;
    Ref<Component> target;
    glm::vec2 pressPos{0}, lastPos{0};
  };
  using PointerKey = std::pair<bool, int64_t>;  // (touch, id)
  void process(PointerKey key, glm::vec2 pos, bool down, bool up, bool held);
  // The layout for this update's pointer work, built when first needed: a frame
  // with no pointer or touch activity lays nothing out.
  const UiLayout& layout();
  void press(PointerKey key, PointerState& s, glm::vec2 pos);
  void drag(PointerKey key, PointerState& s, glm::vec2 pos);
  void release(PointerKey key, PointerState& s, glm::vec2 pos);
  PointerEvent makeEvent(PointerKey key, const PointerState& s, Component& target,
                         glm::vec2 pos);

  Engine& engine_;
  struct Entry {
    Ref<Canvas> canvas;
    uint64_t serial;
  };
  std::vector<Entry> canvases_;
  uint64_t nextSerial_ = 1;
  uint64_t lastFrame_ = UINT64_MAX;
  uint64_t lookPrint_ = 0;
  uint64_t lookFrame_ = UINT64_MAX;
  mutable bool overUi_ = false;
  mutable uint64_t overUiFrame_ = UINT64_MAX;
  UiLayout layout_;  // valid during update() only
  bool layoutBuilt_ = false;
  std::map<PointerKey, PointerState> pointers_;
  std::vector<ImmediateTexture> immediate_;
};

// A click on the Button (or Toggle) at `path` ("Canvas/PausePanel/Resume"), as
// a script's `click PATH` makes it: the same events and bindings as a real
// click. False when there is no such object or widget, or it is inactive or not
// interactable.
bool clickPath(World& world, const std::string& path);

}  // namespace sd
