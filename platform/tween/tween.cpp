/*
 * Checks an option table, turns it into a plan and plays the plan on the target's Transform. A
 * start request is parsed, then handed to the object's TweenRunner, which is added when there is
 * none. The runner keeps a list of active tweens; onFrame advances them, takes start values once
 * the delay has passed, applies the eased progress and removes those that are done. A handle
 * carries just an id, which is looked up in that list.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

namespace {

// Tween ids of the run (handles compare them).
struct TweenIds {
  explicit TweenIds(Engine&) {}
  // Starts at 1 because id 0 is the handle of a tween that was not started.
  uint64_t next = 1;
};

const char* kindName(TweenKind k) {
  switch (k) {
    case TweenKind::MoveTo: return "moveTo";
    case TweenKind::RotateTo: return "rotateTo";
    case TweenKind::RotateBy: return "rotateBy";
    case TweenKind::ScaleTo: return "scaleTo";
  }
  return "?";
}

// The option table as a Plan; "" or the reason it is refused.
std::string parse(TweenKind kind, const TweenOptions& options, TweenRunner::Plan& s) {
  s.kind = kind;
  const char* targetKey = kind == TweenKind::MoveTo    ? "position"
                          : kind == TweenKind::ScaleTo ? "scale"
                                                       : "rotation";
  bool hasTarget = false;
  for (auto& [key, v] : options) {
    const std::string& name = key;  // (clang 14 cannot capture a structured binding)
    auto wrong = [&name](const char* want) { return "\"" + name + "\" must be " + want; };
    if (key == targetKey) {
      if (auto* vec = std::get_if<glm::vec3>(&v)) {
        s.hasVector = true;
        s.vector = *vec;
      } else if (auto* q = std::get_if<glm::quat>(&v); q && kind != TweenKind::MoveTo &&
                                                       kind != TweenKind::ScaleTo) {
        s.hasQuat = true;
        s.quat = *q;
      } else {
        return wrong(kind == TweenKind::MoveTo || kind == TweenKind::ScaleTo ? "a vector"
                                                                            : "a vector or a rotation");
      }
      hasTarget = true;
    } else if (key == "x" || key == "y" || key == "z") {
      auto* f = std::get_if<float>(&v);
      if (!f) return wrong("a number");
      // 'x' gives 0, 'y' 1 and 'z' 2, the index into a vec3. There is one axis slot, so with
      // several of these keys the last one counts.
      s.axis = key[0] - 'x';
      s.axisValue = *f;
      hasTarget = true;
    } else if (key == "time" || key == "delay") {
      auto* f = std::get_if<float>(&v);
      // NaN passes a plain < 0 test, so isfinite is what keeps it out of the time arithmetic in
      // onFrame.
      if (!f || !std::isfinite(*f) || *f < 0) return wrong("a number of seconds, 0 or more");
      (key == "time" ? s.time : s.delay) = *f;
    } else if (key == "islocal" || key == "ignoretimescale") {
      auto* b = std::get_if<bool>(&v);
      if (!b) return wrong("true or false");
      (key == "islocal" ? s.local : s.realTime) = *b;
    } else if (key == "easetype") {
      auto* e = std::get_if<Ease>(&v);
      if (!e) return wrong("an easing curve");
      s.ease = *e;
    } else if (key == "looptype") {
      auto* l = std::get_if<TweenLoop>(&v);
      if (!l) return wrong("a loop type");
      s.loop = *l;
    } else {
      return "unknown key \"" + key + "\"";
    }
  }
  if (!hasTarget) return std::string("no target (\"") + targetKey + "\", \"x\", \"y\" or \"z\")";
  return "";
}

}  // namespace

// Parses before touching the target, so a refused table leaves a running tween of that kind in
// place and adds no runner; the caller gets the empty handle, which tests false.
TweenHandle Tween::start(TweenKind kind, GameObject& target, const TweenOptions& options) {
  TweenRunner::Plan plan;
  std::string err = parse(kind, options, plan);
  if (!err.empty()) {
    logError(std::string("tween ") + kindName(kind) + " on '" + target.path() + "': " + err);
    return {};
  }
  TweenRunner* runner = target.getComponent<TweenRunner>();
  if (!runner) runner = &target.addComponent<TweenRunner>();
  return {runner->add(plan)};
}

TweenHandle Tween::moveTo(GameObject& t, const TweenOptions& o) { return start(TweenKind::MoveTo, t, o); }
TweenHandle Tween::rotateTo(GameObject& t, const TweenOptions& o) { return start(TweenKind::RotateTo, t, o); }
TweenHandle Tween::rotateBy(GameObject& t, const TweenOptions& o) { return start(TweenKind::RotateBy, t, o); }
TweenHandle Tween::scaleTo(GameObject& t, const TweenOptions& o) { return start(TweenKind::ScaleTo, t, o); }

void Tween::stopAll(GameObject& target) {
  if (auto* r = target.getComponent<TweenRunner>()) r->stopAll();
}

bool Tween::isRunning(GameObject& target, TweenHandle h) {
  auto* r = target.getComponent<TweenRunner>();
  return r && r->running(h.id);
}

uint64_t TweenRunner::add(const Plan& plan) {
  auto& list = tweens_.value;
  // One tween per kind: the new one takes over from where the old one got to.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Active& a) { return a.plan.kind == plan.kind; }),
             list.end());
  Active a;
  // Drawn from the engine's counter, not one per runner, so a handle from one object does not
  // match a tween on another.
  a.id = engine().service<TweenIds>().next++;
  a.plan = plan;
  list.push_back(a);
  return a.id;
}

bool TweenRunner::running(uint64_t id) const {
  return std::any_of(tweens_->begin(), tweens_->end(), [&](const Active& a) { return a.id == id; });
}

// Fixes the start and end values on the first frame past the delay, so moves made during the delay
// are taken into account. A whole vector wins over a single axis; with x = 3 alone, a start at (1,
// 2, 3) ends at (3, 2, 3).
void TweenRunner::begin(Active& a) {
  a.begun = true;
  Transform& t = transform();
  const Plan& s = a.plan;
  auto withAxis = [&](glm::vec3 v) {
    if (s.axis >= 0) v[s.axis] = s.axisValue;
    return v;
  };
  switch (s.kind) {
    case TweenKind::MoveTo:
      a.fromVec = s.local ? t.localPosition() : t.position();
      a.toVec = s.hasVector ? s.vector : withAxis(a.fromVec);
      break;
    case TweenKind::ScaleTo:
      a.fromVec = t.localScale();
      a.toVec = s.hasVector ? s.vector : withAxis(a.fromVec);
      break;
    case TweenKind::RotateTo:
      a.fromQuat = s.local ? t.localRotation() : t.rotation();
      if (s.hasQuat)
        a.toQuat = s.quat;
      else if (s.hasVector)
        a.toQuat = Transform::fromEuler(s.vector);
      else
        a.toQuat = Transform::fromEuler(withAxis(Transform::toEuler(a.fromQuat)));
      break;
    case TweenKind::RotateBy:
      a.fromQuat = s.local ? t.localRotation() : t.rotation();
      a.toVec = s.hasVector ? s.vector : withAxis(glm::vec3(0));  // the angles to turn by
      break;
  }
}

// Works from the stored start, not from last frame's pose, so rounding does not build up, and
// changes other code makes to the same property are overwritten. On overshooting curves e leaves
// 0..1, which carries the value beyond its ends.
void TweenRunner::applyAt(Active& a, float e) {
  Transform& t = transform();
  const Plan& s = a.plan;
  switch (s.kind) {
    case TweenKind::MoveTo: {
      glm::vec3 p = a.fromVec + (a.toVec - a.fromVec) * e;
      if (s.local)
        t.setLocalPosition(p);
      else
        t.setPosition(p);
      break;
    }
    case TweenKind::ScaleTo: t.setLocalScale(a.fromVec + (a.toVec - a.fromVec) * e); break;
    case TweenKind::RotateTo: {
      glm::quat q = glm::slerp(a.fromQuat, a.toQuat, e);
      if (s.local)
        t.setLocalRotation(q);
      else
        t.setRotation(q);
      break;
    }
    case TweenKind::RotateBy: {
      // Angles, not a slerp: a turn of 360 degrees must go all the way round.
      glm::quat delta = Transform::fromEuler(a.toVec * e);
      // The order of the product picks the axes: delta on the right turns about the object's own
      // axes as they were at the start, delta on the left about the world's.
      if (s.local)
        t.setLocalRotation(a.fromQuat * delta);
      else
        t.setRotation(delta * a.fromQuat);
      break;
    }
  }
}

void TweenRunner::onFrame() {
  auto& list = tweens_.value;
  std::vector<uint64_t> finished;
  for (size_t i = 0; i < list.size(); ++i) {
    Active& a = list[i];
    float dt = a.plan.realTime ? engine().clock().unscaledDeltaTime() : deltaTime();
    a.elapsed += dt;
    if (a.elapsed < a.plan.delay) continue;
    if (!a.begun) begin(a);
    float run = a.elapsed - a.plan.delay;
    float T = a.plan.time;
    // A time of 0 ends at once even with a loop type, which also keeps 0 out of the division
    // below. The last step applies exactly 1, however far the frame overshot.
    if (T <= 0 || (a.plan.loop == TweenLoop::None && run >= T)) {
      applyAt(a, 1.0f);
      finished.push_back(a.id);
      continue;
    }
    float cycles = run / T;
    float k = std::floor(cycles);
    float p = cycles - k;
    // Odd cycles run backwards: with T = 2 and run = 2.5, cycles is 1.25, k is 1 and p turns from
    // 0.25 into 0.75.
    if (a.plan.loop == TweenLoop::PingPong && static_cast<int64_t>(k) % 2 == 1) p = 1 - p;
    applyAt(a, ease(a.plan.ease, p));
  }
  // Removal waits until the loop is over, so the indices and the reference a stay valid while it
  // runs.
  if (!finished.empty())
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Active& a) {
                                return std::find(finished.begin(), finished.end(), a.id) != finished.end();
                              }),
               list.end());
}

SD_COMPONENT(TweenRunner) {}

}  // namespace sd
