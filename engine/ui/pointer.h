// What the UI system tells a widget about a pointer (the mouse, a finger, or a
// scripted pointer) that pressed it. A component that implements PointerHandler
// receives presses on its object and on the elements below it that block the
// pointer, unless one of those has a handler of its own.
#pragma once

#include <cstdint>
#include <utility>

#include <glm/glm.hpp>

#include "engine/ui/rect_transform.h"

namespace sd {

struct PointerEvent {
  int64_t pointerId = -1;  // -1: the mouse (or scripted pointer); else the finger id
  bool touch = false;
  glm::vec2 position{0};       // screen pixels
  glm::vec2 pressPosition{0};  // where this press began
  glm::vec2 delta{0};          // movement since the previous event of this press
  // The pointer is over the pressed widget now (a release here is a click).
  bool over = false;
  // The receiving widget's layout this frame.
  UiRect rect;               // its rectangle, in its own local units
  glm::mat3 toScreen{1.0f};  // local units to screen pixels
  glm::vec2 local{0};        // `position` in local units
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  // False: presses on it are swallowed (it still blocks what lies beneath).
  virtual bool acceptsPointer() const { return true; }
  virtual void onPointerDown(const PointerEvent&) {}
  // Every frame while held (delta may be zero).
  virtual void onPointerDrag(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  // After onPointerUp, when released over the widget that was pressed.
  virtual void onPointerClick(const PointerEvent&) {}
};

// Runtime-only state of a component: a copy of the component (a template
// object instantiated) starts with a fresh, default value.
template <class T>
struct Fresh {
  T value{};
  Fresh() = default;
  Fresh(const Fresh&) {}
  Fresh& operator=(const Fresh&) {
    value = T{};
    return *this;
  }
  T* operator->() { return &value; }
  const T* operator->() const { return &value; }
};

}  // namespace sd
