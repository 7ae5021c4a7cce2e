// Screen-space UI layout: rectangles anchored to their parent's rectangle, and
// the canvas at the root of every UI tree.
//
// Coordinates are screen-like: x to the right, y DOWN, origin at the top left of
// the parent rectangle. So anchor (0, 0) is the parent's top-left corner and
// (1, 1) its bottom-right; a positive anchoredPosition.y moves an element down.
//
// A UI tree is an object carrying a Canvas (and usually a CanvasScaler) and its
// descendants. The canvas rectangle covers the whole screen in canvas units
// (screen pixels divided by the scaler's scale). Each descendant computes its
// rectangle from its parent's:
//
//   anchor box   = parent.min + anchorMin * parent.size .. parent.min + anchorMax * parent.size
//   size         = (anchorMax - anchorMin) * parent.size + sizeDelta
//   pivot point  = lerp(anchorBox.min, anchorBox.max, pivot) + anchoredPosition
//   rect.min     = pivot point - pivot * size
//
// so with equal anchors sizeDelta is the plain size and anchoredPosition the
// pivot's offset from the anchor; with stretched anchors (0..1) sizeDelta is how
// much bigger than the parent the element is (negative: inset).
//
// The object's Transform also counts, so generic move / rotate / scale tweens
// animate UI elements: its local position (x, y) adds to anchoredPosition, and
// its local scale (x, y) and rotation about z (degrees, positive turns clockwise
// on screen) apply around the pivot, to the element and everything below it.
//
// An object in a UI tree without a RectTransform stretches over its parent
// (a plain grouping object).
#pragma once

#include <glm/glm.hpp>

#include "engine/object.h"
#include "engine/ui/enum_field.h"

namespace sd {

// An axis-aligned rectangle (min = top-left, max = bottom-right).
struct UiRect {
  glm::vec2 min{0};
  glm::vec2 max{0};

  static UiRect fromPosSize(glm::vec2 pos, glm::vec2 size) { return {pos, pos + size}; }
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  bool contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  bool operator==(const UiRect&) const = default;
};

// The rectangle of a child laid out in `parent` (formula in the header comment).
UiRect layoutRect(const UiRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                  glm::vec2 anchoredPosition, glm::vec2 sizeDelta);

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};

  // Edges relative to the anchor box (min = top-left inset, max = bottom-right):
  // the other way to state anchoredPosition and sizeDelta.
  glm::vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  glm::vec2 offsetMax() const { return anchoredPosition + sizeDelta * (glm::vec2(1) - pivot); }
  void setOffsets(glm::vec2 offsetMin, glm::vec2 offsetMax);
  // Stretches over the parent with the given insets (left/top, right/bottom).
  void stretch(glm::vec2 insetMin = glm::vec2(0), glm::vec2 insetMax = glm::vec2(0));

  // This element's rectangle in `parent` (including the Transform's local position).
  UiRect computeRect(const UiRect& parent) const;

  // Results of the last UI layout (the UI system lays out every frame it runs,
  // and whenever it draws): the rectangle in its own local units, the matrix
  // from local units to screen pixels, and the bounding box on screen.
  const UiRect& localRect() const { return localRect_; }
  const glm::mat3& toScreen() const { return toScreen_; }
  UiRect screenRect() const;
  void setLayoutResult(const UiRect& local, const glm::mat3& toScreen) {
    localRect_ = local;
    toScreen_ = toScreen;
  }

 private:
  UiRect localRect_;
  glm::mat3 toScreen_{1.0f};
};

// Screen-space overlay canvas on the root object of a UI tree. Higher sortOrder
// draws later (on top) and receives the pointer first; equal orders keep the
// order in which the canvases were enabled. A Canvas below another Canvas is an
// ordinary part of the outer tree.
class Canvas : public Component {
 public:
  int sortOrder = 0;

  void onEnable() override;
  void onDisable() override;
  // Drives the UI system once per frame (pointer events to widgets).
  void onFrame() override;

  uint64_t enableSerial() const { return serial_; }

 private:
  uint64_t serial_ = 0;
};

// How a canvas maps canvas units to screen pixels.
class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  // The screen size the UI was designed for.
  glm::vec2 referenceResolution{1920.0f, 1080.0f};
  // 0 scales by the screen width, 1 by its height, between them a geometric blend.
  float matchWidthOrHeight = 0.0f;
  // The scale in ConstantPixelSize mode.
  float scaleFactor = 1.0f;

  void setMatchWidthOrHeight(float m);
  // Canvas units to pixels for a screen of this size.
  float scaleFor(glm::vec2 screen) const;

  // scale = exp(lerp(log(w / refW), log(h / refH), match)); 1 for a degenerate size.
  static float scaleWithScreenSize(glm::vec2 screen, glm::vec2 reference, float match);
};

SD_UI_ENUM_FIELD(CanvasScaler::ScaleMode, "constantPixelSize", "scaleWithScreenSize");

}  // namespace sd
