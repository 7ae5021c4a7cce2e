/*
 * Lays out UI rectangles from anchors, pivot and offsets, computes canvas scales, and ties
 * canvases to the engine's UiSystem. layoutRect does the arithmetic in the parent's units;
 * computeRect feeds it a RectTransform's fields, and screenRect maps the stored local rectangle
 * through toScreen_. A Canvas registers itself when enabled, is removed when disabled, and asks
 * the system to update in its frame callback. The reader behind the enum field macro is here too.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/ui/ui_system.h"

namespace sd {

namespace detail {
int readEnumValue(const Value& v, const char* const* names, size_t count) {
  if (v.isNumber() && v.isInteger()) {
    double n = v.asNumber();
    // An integer out of range falls through to the error below, just as an unknown name does.
    if (n >= 0 && n < static_cast<double>(count)) return static_cast<int>(n);
  } else if (v.isString()) {
    auto lower = [](std::string s) {
      for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    std::string want = lower(v.asString());
    for (size_t i = 0; i < count; ++i)
      if (lower(names[i]) == want) return static_cast<int>(i);
  }
  std::string list;
  for (size_t i = 0; i < count; ++i) list += (i ? ", " : "") + std::string(names[i]);
  throw LoadError("expected one of " + list + " (or 0.." + std::to_string(count - 1) + "), got " +
                  v.dump());
}
}  // namespace detail

UiRect layoutRect(const UiRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                  glm::vec2 anchoredPosition, glm::vec2 sizeDelta) {
  glm::vec2 ps = parent.size();
  glm::vec2 boxMin = parent.min + anchorMin * ps;
  glm::vec2 boxMax = parent.min + anchorMax * ps;
  glm::vec2 size = (anchorMax - anchorMin) * ps + sizeDelta;
  // In a parent spanning 0..200, with anchors and pivot at 0.5, position 10 and size 40, the pivot
  // point is 110 and the rectangle spans 90..130.
  glm::vec2 pivotPoint = boxMin + (boxMax - boxMin) * pivot + anchoredPosition;
  glm::vec2 min = pivotPoint - pivot * size;
  return {min, min + size};
}

void RectTransform::setOffsets(glm::vec2 offMin, glm::vec2 offMax) {
  sizeDelta = offMax - offMin;
  // Adding sizeDelta * pivot cancels the pivot term in layoutRect, so the rectangle's min lands at
  // the anchor box's min plus offMin, whatever the pivot.
  anchoredPosition = offMin + sizeDelta * pivot;
}

void RectTransform::stretch(glm::vec2 insetMin, glm::vec2 insetMax) {
  anchorMin = glm::vec2(0);
  anchorMax = glm::vec2(1);
  // Offsets grow toward larger coordinates, so the far inset is negated: 10 in a parent spanning
  // 0..200 ends the rectangle at 190.
  setOffsets(insetMin, -insetMax);
}

UiRect RectTransform::computeRect(const UiRect& parent) const {
  glm::vec3 lp = transform().localPosition();
  // The Transform's local x and y shift the rectangle on top of anchoredPosition; z plays no part.
  return layoutRect(parent, anchorMin, anchorMax, pivot, anchoredPosition + glm::vec2(lp.x, lp.y),
                    sizeDelta);
}

UiRect RectTransform::screenRect() const {
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  const glm::vec2 corners[4] = {localRect_.min,
                                {localRect_.max.x, localRect_.min.y},
                                localRect_.max,
                                {localRect_.min.x, localRect_.max.y}};
  // Under a rotation any corner can be the extreme one, so all four are mapped; the result is
  // their axis-aligned bounding box.
  for (auto c : corners) {
    glm::vec3 p = toScreen_ * glm::vec3(c, 1.0f);
    lo = glm::min(lo, glm::vec2(p));
    hi = glm::max(hi, glm::vec2(p));
  }
  return {lo, hi};
}

void Canvas::onEnable() {
  if (Engine* e = Engine::current()) serial_ = e->service<UiSystem>().addCanvas(*this);
}

void Canvas::onDisable() {
  if (Engine* e = Engine::current())
    if (auto* ui = e->findService<UiSystem>()) ui->removeCanvas(*this);
}

void Canvas::onFrame() {
  if (Engine* e = Engine::current()) e->service<UiSystem>().update();
}

void CanvasScaler::setMatchWidthOrHeight(float m) { matchWidthOrHeight = std::clamp(m, 0.0f, 1.0f); }

float CanvasScaler::scaleWithScreenSize(glm::vec2 screen, glm::vec2 reference, float match) {
  // The logarithms below need positive ratios, so an empty screen or reference gets scale 1.
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.0f;
  match = std::clamp(match, 0.0f, 1.0f);
  float logW = std::log(screen.x / reference.x);
  float logH = std::log(screen.y / reference.y);
  // Blending logarithms lets opposite ratios cancel: 2 and 0.5 at match 0.5 give 1, where a plain
  // average would give 1.25.
  return std::exp(logW + (logH - logW) * match);
}

float CanvasScaler::scaleFor(glm::vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  return scaleWithScreenSize(screen, referenceResolution, matchWidthOrHeight);
}

SD_COMPONENT(RectTransform) {
  t.field("anchorMin", &RectTransform::anchorMin);
  t.field("anchorMax", &RectTransform::anchorMax);
  t.field("pivot", &RectTransform::pivot);
  t.field("anchoredPosition", &RectTransform::anchoredPosition);
  t.field("sizeDelta", &RectTransform::sizeDelta);
}

SD_COMPONENT(Canvas) { t.field("sortOrder", &Canvas::sortOrder); }

SD_COMPONENT(CanvasScaler) {
  t.field("uiScaleMode", &CanvasScaler::uiScaleMode);
  t.field("referenceResolution", &CanvasScaler::referenceResolution);
  t.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
  t.field("scaleFactor", &CanvasScaler::scaleFactor);
  t.method("setMatchWidthOrHeight", &CanvasScaler::setMatchWidthOrHeight);
}

}  // namespace sd
