/*
 * Plays show and hide effects, and an optional idle loop, on a UI element by offsetting its
 * Transform or alpha from a stored rest pose. playIn and playOut go through begin, which takes the
 * rest pose and sets the phase; onFrame then advances the time and calls apply until finish ends
 * the phase and runs the callbacks. The posed flag records that an effect or loop has hold of the
 * element; while it is clear, other code may move it.
 */
#include "platform/uianim/ui_animation.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace sd {

namespace {
constexpr float kTwoPi = 6.28318530718f;

void collectGraphics(GameObject& o, std::vector<Component*>& out) {
  for (auto* i : o.getComponents<Image>()) out.push_back(i);
  for (auto* t : o.getComponents<Text>()) out.push_back(t);
  for (auto* c : o.children()) collectGraphics(*c, out);
}

glm::vec4* colorOf(Component* c) {
  if (auto* i = dynamic_cast<Image*>(c)) return &i->color;
  if (auto* t = dynamic_cast<Text*>(c)) return &t->color;
  return nullptr;
}
}  // namespace

void UiAnimation::onCreate() { captureRest(); }

void UiAnimation::captureRest() {
  // A rest pose already held is kept: when a phase is interrupted midway, the current Transform is
  // an effect's pose, not the rest.
  if (state_->hasRest) return;
  state_->hasRest = true;
  state_->restPosition = transform().localPosition();
  state_->restScale = transform().localScale();
  state_->restRotation = transform().localRotation();
}

void UiAnimation::playIn(std::function<void()> done) { begin(Phase::In, std::move(done)); }

void UiAnimation::playOut(std::function<void()> done) { begin(Phase::Out, std::move(done)); }

void UiAnimation::begin(Phase p, std::function<void()> done) {
  State& s = state_.value;
  // While it sits at rest the Transform is not ours: other code may have moved
  // the element since, and where it is now is where it rests.
  if (!s.posed && s.phase == Phase::Idle) s.hasRest = false;
  captureRest();
  s.phase = p;
  s.elapsed = 0;
  s.done = std::move(done);  // a pending callback of an interrupted phase is dropped
  if (p == Phase::Out && !isActiveAndEnabled()) {
    // Nothing will tick it: the element goes straight to its hidden state.
    finish();
    return;
  }
  apply();
}

// Ends the phase without running its callback. If a loop effect is set, it starts over on the next
// frame.
void UiAnimation::stop() {
  State& s = state_.value;
  s.phase = Phase::Idle;
  s.done = nullptr;
  s.loopTime = 0;
  toRest();
}

void UiAnimation::toRest() {
  // Only a pose of ours is undone: an element at rest may have been moved by
  // other code since its rest pose was taken.
  if (state_->posed) applyEffect(UiEffect::None, 1);
  restoreAlpha();
}

// Stays 0 through the delay: with delay 0.2, duration 0.4 and elapsed 0.3 it gives 0.25. A
// duration of 0 or less jumps from 0 to 1 without dividing.
float UiAnimation::progress() const {
  const State& s = state_.value;
  if (s.phase == Phase::Idle) return 0;
  float delay = s.phase == Phase::In ? inDelay : outDelay;
  float dur = s.phase == Phase::In ? inDuration : outDuration;
  if (dur <= 0) return s.elapsed >= delay ? 1.0f : 0.0f;
  return std::clamp((s.elapsed - delay) / dur, 0.0f, 1.0f);
}

void UiAnimation::onEnable() {
  if (playInOnEnable) playIn();
}

void UiAnimation::onDisable() {
  State& s = state_.value;
  // An element being destroyed drops its callback instead of finishing, so no callback runs for an
  // object on its way out.
  bool dying = destroyed() || gameObject().destroyed();
  if (s.phase == Phase::Out && !dying) {
    finish();  // hidden is where a play-out was going anyway
  } else {
    s.phase = Phase::Idle;
    s.done = nullptr;
  }
  s.loopTime = 0;
  toRest();
}

void UiAnimation::onFrame() {
  State& s = state_.value;
  float dt = unscaledTime ? engine().clock().unscaledDeltaTime() : deltaTime();
  if (s.phase == Phase::Idle) {
    if (loopEffect == UiLoop::None) return;  // leave the Transform to others
    s.loopTime += dt;
    apply();
    return;
  }
  s.elapsed += dt;
  float end = s.phase == Phase::In ? inDelay + inDuration : outDelay + outDuration;
  if (s.elapsed >= end)
    finish();
  else
    apply();
}

void UiAnimation::finish() {
  State& s = state_.value;
  Phase ended = s.phase;
  // Set before setActive(false) and the callbacks, so an onDisable raised from here does not find
  // a play-out and finish it twice.
  s.phase = Phase::Idle;
  s.loopTime = 0;
  // Moved out first, because the callback may itself start a phase and store a new s.done.
  std::function<void()> done = std::move(s.done);
  s.done = nullptr;
  if (ended == Phase::In) {
    toRest();
  } else if (ended == Phase::Out) {
    // Sets posed for an effect other than None, so a later begin keeps the true rest pose instead
    // of taking the hidden one for it.
    applyEffect(outEffect, 0);
    if (deactivateOnPlayOut) {
      // Back at rest while hidden, so the next showing starts from a clean pose.
      toRest();
      gameObject().setActive(false);
    }
  }
  // Callbacks last: they may show the element again or start another phase.
  if (done) done();
  const Callbacks& bindings = ended == Phase::In ? onPlayInDone : onPlayOutDone;
  if (ended != Phase::Idle && !bindings.empty()) invokeCallbacks(bindings);
}

void UiAnimation::apply() {
  State& s = state_.value;
  if (s.phase == Phase::Idle) {
    // Back to rest first, so the remains of an earlier pose do not mix with the loop. This also
    // clears posed, which is set again below once a loop has been applied.
    applyEffect(UiEffect::None, 1);
    if (loopEffect == UiLoop::None || loopPeriod <= 0) return;
    // w swings between -1 and 1 once per loopPeriod. With loopAmount 0.1, Pulse reaches 1.1 times
    // the rest scale after a quarter period and 0.9 after three quarters.
    float w = std::sin(kTwoPi * s.loopTime / loopPeriod);
    Transform& t = transform();
    switch (loopEffect) {
      case UiLoop::Pulse: t.setLocalScale(s.restScale * (1 + loopAmount * w)); break;
      case UiLoop::Shake:
        t.setLocalRotation(s.restRotation *
                           glm::angleAxis(glm::radians(loopAmount * w), glm::vec3(0, 0, 1)));
        break;
      case UiLoop::Bob: t.setLocalPosition(s.restPosition + glm::vec3(0, loopAmount * w, 0)); break;
      case UiLoop::None: break;
    }
    s.posed = true;
    return;
  }
  float p = progress();
  if (s.phase == Phase::In)
    applyEffect(inEffect, ease(inEasing, p));
  else
    applyEffect(outEffect, 1 - ease(outEasing, p));
}

// visible is 1 at rest and 0 when hidden; an overshooting curve goes beyond. With slideDistance
// 200, SlideLeft puts the element 150 to the left at 0.25 and 20 to the right of rest at 1.1.
void UiAnimation::applyEffect(UiEffect effect, float visible) {
  State& s = state_.value;
  s.posed = effect != UiEffect::None;
  Transform& t = transform();
  glm::vec3 pos = s.restPosition;
  glm::vec3 scale = s.restScale;
  float away = 1 - visible;
  switch (effect) {
    case UiEffect::SlideLeft: pos.x -= away * (slideDistance > 0 ? slideDistance : canvasSize().x); break;
    case UiEffect::SlideRight: pos.x += away * (slideDistance > 0 ? slideDistance : canvasSize().x); break;
    // Screen y runs down: the top edge is negative y.
    case UiEffect::SlideTop: pos.y -= away * (slideDistance > 0 ? slideDistance : canvasSize().y); break;
    case UiEffect::SlideBottom: pos.y += away * (slideDistance > 0 ? slideDistance : canvasSize().y); break;
    case UiEffect::Scale: scale *= std::max(visible, 0.0f); break;  // never mirrored
    case UiEffect::Fade: case UiEffect::None: break;
  }
  t.setLocalPosition(pos);
  t.setLocalScale(scale);
  t.setLocalRotation(s.restRotation);
  if (effect == UiEffect::Fade)
    setAlpha(std::clamp(visible, 0.0f, 1.0f));
  else
    restoreAlpha();
}

void UiAnimation::setAlpha(float a) {
  State& s = state_.value;
  if (s.faded.empty()) {
    // Remember the element's own alphas once; they are what "fully visible" means.
    std::vector<Component*> widgets;
    collectGraphics(gameObject(), widgets);
    for (Component* c : widgets) s.faded.push_back({Ref<Component>(c), colorOf(c)->a});
  }
  // Scales the remembered alpha, so a widget at 0.8 shows 0.4 when a is 0.5. Widgets whose handle
  // reads as null are skipped.
  for (auto& g : s.faded)
    if (Component* c = g.widget.get()) colorOf(c)->a = g.alpha * a;
}

void UiAnimation::restoreAlpha() {
  State& s = state_.value;
  for (auto& g : s.faded)
    if (Component* c = g.widget.get()) colorOf(c)->a = g.alpha;
  // The empty list makes the next fade gather widgets and alphas afresh, picking up changes made
  // in between.
  s.faded.clear();
}

// Screen size in canvas units: 1920 pixels at scale 1.5 are 1280 units. Without a Canvas, a
// CanvasScaler or a positive scale, the size in pixels is returned.
glm::vec2 UiAnimation::canvasSize() const {
  glm::vec2 screen(static_cast<float>(engine().screenWidth()),
                   static_cast<float>(engine().screenHeight()));
  if (auto* canvas = gameObject().getComponentInParent<Canvas>())
    if (auto* scaler = canvas->getComponent<CanvasScaler>()) {
      float k = scaler->scaleFor(screen);
      if (k > 0) return screen / k;
    }
  return screen;
}

SD_COMPONENT(UiAnimation) {
  t.field("inEffect", &UiAnimation::inEffect);
  t.field("inEasing", &UiAnimation::inEasing);
  t.field("inDuration", &UiAnimation::inDuration);
  t.field("inDelay", &UiAnimation::inDelay);
  t.field("outEffect", &UiAnimation::outEffect);
  t.field("outEasing", &UiAnimation::outEasing);
  t.field("outDuration", &UiAnimation::outDuration);
  t.field("outDelay", &UiAnimation::outDelay);
  t.field("slideDistance", &UiAnimation::slideDistance);
  t.field("playInOnEnable", &UiAnimation::playInOnEnable);
  t.field("deactivateOnPlayOut", &UiAnimation::deactivateOnPlayOut);
  t.field("unscaledTime", &UiAnimation::unscaledTime);
  t.field("loopEffect", &UiAnimation::loopEffect);
  t.field("loopPeriod", &UiAnimation::loopPeriod);
  t.field("loopAmount", &UiAnimation::loopAmount);
  t.field("onPlayInDone", &UiAnimation::onPlayInDone);
  t.field("onPlayOutDone", &UiAnimation::onPlayOutDone);
  // playIn and playOut are overloaded; the cast picks the form without a callback.
  t.method("playIn", static_cast<void (UiAnimation::*)()>(&UiAnimation::playIn));
  t.method("playOut", static_cast<void (UiAnimation::*)()>(&UiAnimation::playOut));
  t.method("stop", &UiAnimation::stop);
}

}  // namespace sd
