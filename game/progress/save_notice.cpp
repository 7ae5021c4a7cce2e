/*
 * Keeps one banner object in the world, found by its name and built when a text is shown and none
 * exists. Showing sets the text, refills the timer and activates the object; the frame callback
 * runs the timer down and deactivates it, so the next notice reuses it.
 */
#include "game/progress/save_notice.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace sd {
namespace {

constexpr const char* kObjectName = "SaveNotice";

// Returns the transform so that a caller can override the shared pivot, as the label does.
RectTransform& rect(GameObject& o, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pos,
                    glm::vec2 size) {
  auto& r = o.addComponent<RectTransform>();
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.pivot = {0.5f, 0.0f};
  r.anchoredPosition = pos;
  r.sizeDelta = size;
  return r;
}

SaveNotice& make(Engine& engine) {
  World& w = engine.world();
  GameObject& root = w.create(kObjectName);
  root.setSurvivesLoad(true);
  auto& canvas = root.addComponent<Canvas>();
  canvas.sortOrder = 1000;  // over the game's panels and the adverts
  auto& scaler = root.addComponent<CanvasScaler>();
  scaler.referenceResolution = {1920, 1080};
  scaler.matchWidthOrHeight = 0.5f;
  GameObject& bar = w.create("Bar", &root);
  rect(bar, {0.1f, 0.0f}, {0.9f, 0.0f}, {0, 24}, {0, 110});
  auto& back = bar.addComponent<Image>();
  back.color = {0.55f, 0.08f, 0.06f, 0.94f};
  back.shape = ImageShape::Rounded;
  back.raycastTarget = false;  // the game under it stays usable
  GameObject& label = w.create("Label", &bar);
  rect(label, {0, 0}, {1, 1}, {0, 0}, {-40, 0}).pivot = {0.5f, 0.5f};
  auto& t = label.addComponent<Text>();
  t.fontSize = 34;
  t.bold = true;
  t.hAlign = HAlign::Center;
  t.vAlign = VAlign::Middle;
  return root.addComponent<SaveNotice>();
}

}  // namespace

void SaveNotice::show(Engine& engine, const std::string& text) {
  GameObject* o = engine.world().findByPath(kObjectName);
  SaveNotice* n = o ? o->getComponent<SaveNotice>() : nullptr;
  // Covers both a missing object and one of that name without the component.
  if (!n) n = &make(engine);
  if (Text* t = n->label()) t->text = text;
  // A notice shown while another is up replaces its text and restarts the full ten seconds; texts
  // are not queued.
  n->remaining = kSeconds;
  n->gameObject().setActive(true);
  engine.events().emit("notice", {{"text", text}});
}

std::string SaveNotice::shown(Engine& engine) {
  GameObject* o = engine.world().findByPath(kObjectName);
  SaveNotice* n = o ? o->getComponent<SaveNotice>() : nullptr;
  // The label keeps its text after the notice hides, so without the active test an expired notice
  // would still be reported.
  if (!n || !o->activeInHierarchy()) return "";
  Text* t = n->label();
  return t ? t->text : "";
}

// Finds the text by position: Bar must stay the first child of the root and Label the first child
// of Bar, as make() creates them.
Text* SaveNotice::label() const {
  GameObject* bar = gameObject().child(0);
  GameObject* label = bar ? bar->child(0) : nullptr;
  return label ? label->getComponent<Text>() : nullptr;
}

void SaveNotice::onFrame() {
  // Real time: the notice goes away on schedule even in a paused game.
  remaining -= engine().clock().unscaledDeltaTime();
  // The timer may end slightly below zero; show() assigns it afresh, so nothing carries over to
  // the next notice.
  if (remaining <= 0) gameObject().setActive(false);
}

SD_COMPONENT(SaveNotice) {
  t.field("remaining", &SaveNotice::remaining);
}

}  // namespace sd
