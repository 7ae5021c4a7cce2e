/*
 * Turns controller JSON into checked, index-based data and steps each layer's state machine over
 * it. The loader resolves every parameter and state name to an index and throws on bad input, so
 * the per-step code can index without checks. At run time bind() sizes the value and layer arrays
 * to match the controller, and the public accessors go through param() or layerData(), which call
 * it before handing out an index. Setters only store values; update() later tests them against the
 * transitions, moves layers through enter(), and then advances time. Misuse at run time is logged
 * once and ignored instead of thrown.
 */
#include "engine/animator.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/value.h"

namespace sd {

namespace {

// Absolute tolerance shared by Equals and NotEquals, so exactly one of them holds for an ordinary
// number: 2.00005 equals 2, 2.001 does not. Above about 1024 neighbouring floats lie further apart
// than this, and the test becomes an exact match.
constexpr float kFloatEpsilon = 1e-4f;

// Being noreturn is what lets callers use a value straight after its check, and lets paramType end
// without a return.
[[noreturn]] void bad(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

// The result refers to the value found in `obj`, so it must not outlive the parsed document.
const Value& need(const Value& obj, const std::string& key, const std::string& where) {
  const Value* v = obj.get(key);
  if (!v) bad(where, "missing \"" + key + "\"");
  return *v;
}

float number(const Value& v, const std::string& where, const std::string& key) {
  if (!v.isNumber()) bad(where, "\"" + key + "\" must be a number");
  return static_cast<float>(v.asNumber());
}

AnimatorParamType paramType(const std::string& s, const std::string& where) {
  if (s == "float") return AnimatorParamType::Float;
  if (s == "bool") return AnimatorParamType::Bool;
  if (s == "trigger") return AnimatorParamType::Trigger;
  bad(where, "unknown parameter type \"" + s + "\" (float, bool or trigger)");
}

// The asset provider: named controllers are read from the content folder of the
// live engine (or the build's content folder when there is none, e.g. tools).
[[maybe_unused]] const bool kProviderInstalled = [] {
  // The lambda asks for the current engine on each request, not when it is installed, because this
  // runs during static initialisation, before main has set anything up.
  Assets::setProvider<AnimatorController>([](const std::string& name) {
    std::string dir = Engine::current() ? Engine::current()->contentDir().string()
                                        : defaultContentDir().string();
    return AnimatorController::load(dir, name);
  });
  return true;
}();

}  // namespace

// Returns -1 when nothing matches. The loader refuses duplicate names within a layer, so for
// loaded data the first match is the only one.
int AnimatorLayer::findState(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

int AnimatorController::findParameter(std::string_view n) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == n) return static_cast<int>(i);
  return -1;
}

// Parameters are parsed before layers because conditions store a parameter's index and pick their
// legal ops by its type. The order of the keys in the JSON object therefore doesn't matter.
std::shared_ptr<AnimatorController> AnimatorController::fromValue(const Value& v,
                                                                  const std::string& label) {
  auto c = std::make_shared<AnimatorController>();
  c->name = label;
  if (!v.isObject()) bad(label, "a controller must be a JSON object");

  if (const Value* ps = v.get("parameters")) {
    if (!ps->isArray()) bad(label, "\"parameters\" must be an array");
    for (const Value& p : ps->items()) {
      std::string where = label + ": parameter";
      if (!p.isObject()) bad(where, "must be an object");
      const Value& n = need(p, "name", where);
      if (!n.isString() || n.asString().empty()) bad(where, "\"name\" must be a non-empty string");
      where += " '" + n.asString() + "'";
      // The new parameter is not in the list yet, so this compares it with the earlier ones only.
      if (c->findParameter(n.asString()) >= 0) bad(where, "declared twice");
      const Value& t = need(p, "type", where);
      if (!t.isString()) bad(where, "\"type\" must be a string");
      AnimatorParameter ap;
      ap.name = n.asString();
      ap.type = paramType(t.asString(), where);
      if (const Value* d = p.get("default")) {
        if (ap.type == AnimatorParamType::Float) {
          ap.defaultFloat = number(*d, where, "default");
        } else if (ap.type == AnimatorParamType::Bool) {
          if (!d->isBool()) bad(where, "\"default\" must be true or false");
          ap.defaultBool = d->asBool();
        } else {
          bad(where, "a trigger has no default");
        }
      }
      c->parameters.push_back(std::move(ap));
    }
  }

  // Refusing empty lists here and for states below is what makes layer 0 and state 0 valid
  // defaults everywhere else.
  const Value& ls = need(v, "layers", label);
  if (!ls.isArray() || ls.items().empty()) bad(label, "\"layers\" must be a non-empty array");
  // Two passes per layer: state names first, so transitions may point forward.
  for (const Value& l : ls.items()) {
    // A layer is appended only once it is complete, so the current size is the index of the one
    // being read.
    std::string lwhere = label + ": layer " + std::to_string(c->layers.size());
    if (!l.isObject()) bad(lwhere, "must be an object");
    AnimatorLayer layer;
    if (const Value* n = l.get("name")) {
      if (!n->isString()) bad(lwhere, "\"name\" must be a string");
      layer.name = n->asString();
    }
    const Value& ss = need(l, "states", lwhere);
    if (!ss.isArray() || ss.items().empty()) bad(lwhere, "\"states\" must be a non-empty array");
    for (const Value& s : ss.items()) {
      if (!s.isObject()) bad(lwhere, "a state must be an object");
      const Value& n = need(s, "name", lwhere + ": state");
      if (!n.isString() || n.asString().empty())
        bad(lwhere, "a state's \"name\" must be a non-empty string");
      if (layer.findState(n.asString()) >= 0)
        bad(lwhere + ": state '" + n.asString() + "'", "declared twice");
      AnimatorState st;
      st.name = n.asString();
      // Only the name is filled in here; the second pass completes the entry at the same index.
      layer.states.push_back(std::move(st));
    }
    // No state is added from here on, so the reference `st` stays valid and `si` means the same
    // state in the JSON and in the layer.
    for (size_t si = 0; si < ss.items().size(); ++si) {
      const Value& s = ss.items()[si];
      AnimatorState& st = layer.states[si];
      std::string where = lwhere + ": state '" + st.name + "'";
      st.length = number(need(s, "length", where), where, "length");
      // Written as a negated comparison so that NaN is refused too. The length is a divisor in
      // normalizedTime() and holds(), so zero must never get through.
      if (!(st.length > 0) || !std::isfinite(st.length)) bad(where, "\"length\" must be > 0");
      if (const Value* lp = s.get("loop")) {
        if (!lp->isBool()) bad(where, "\"loop\" must be true or false");
        st.loop = lp->asBool();
      }
      if (const Value* sp = s.get("speed")) {
        st.speed = number(*sp, where, "speed");
        if (!(st.speed > 0) || !std::isfinite(st.speed)) bad(where, "\"speed\" must be > 0");
      }
      const Value* ts = s.get("transitions");
      // A state without transitions is legal: once entered, it is left only through play() or a
      // restart on enable.
      if (!ts) continue;
      if (!ts->isArray()) bad(where, "\"transitions\" must be an array");
      for (size_t ti = 0; ti < ts->items().size(); ++ti) {
        const Value& t = ts->items()[ti];
        std::string twhere = where + ": transition " + std::to_string(ti);
        if (!t.isObject()) bad(twhere, "must be an object");
        const Value& to = need(t, "to", twhere);
        if (!to.isString()) bad(twhere, "\"to\" must be a state name");
        AnimatorTransition tr;
        // All names of the layer are known by now, so the target may be a later state or the state
        // itself; a self-transition restarts the clip at 0.
        tr.to = layer.findState(to.asString());
        if (tr.to < 0) bad(twhere, "unknown target state '" + to.asString() + "'");
        if (const Value* e = t.get("exitTime")) {
          tr.exitTime = number(*e, twhere, "exitTime");
          // Negative values are reserved to mean "no exit time", so a file may not supply one.
          if (tr.exitTime < 0) bad(twhere, "\"exitTime\" must be >= 0");
        }
        if (const Value* cs = t.get("conditions")) {
          if (!cs->isArray()) bad(twhere, "\"conditions\" must be an array");
          for (const Value& cv : cs->items()) {
            if (!cv.isObject()) bad(twhere, "a condition must be an object");
            const Value& pn = need(cv, "parameter", twhere + ": condition");
            if (!pn.isString()) bad(twhere, "a condition's \"parameter\" must be a name");
            std::string cwhere = twhere + ": condition on '" + pn.asString() + "'";
            AnimatorCondition cond;
            cond.parameter = c->findParameter(pn.asString());
            if (cond.parameter < 0) bad(cwhere, "unknown parameter");
            // The declared type decides which ops and values are legal, so holds() can rely on
            // Greater and Less meeting only floats, and IsSet only triggers.
            const AnimatorParameter& ap = c->parameters[cond.parameter];
            std::string op = "equals";
            if (const Value* o = cv.get("op")) {
              if (!o->isString()) bad(cwhere, "\"op\" must be a string");
              op = o->asString();
            }
            const Value* val = cv.get("value");
            switch (ap.type) {
              case AnimatorParamType::Float:
                if (op == "equals") cond.op = AnimatorCondition::Op::Equals;
                else if (op == "notEquals") cond.op = AnimatorCondition::Op::NotEquals;
                else if (op == "greater") cond.op = AnimatorCondition::Op::Greater;
                else if (op == "less") cond.op = AnimatorCondition::Op::Less;
                else bad(cwhere, "unknown op \"" + op + "\" (equals, notEquals, greater, less)");
                if (!val) bad(cwhere, "missing \"value\"");
                cond.value = number(*val, cwhere, "value");
                break;
              case AnimatorParamType::Bool:
                if (op == "equals") cond.op = AnimatorCondition::Op::Equals;
                else if (op == "notEquals") cond.op = AnimatorCondition::Op::NotEquals;
                else bad(cwhere, "a bool condition takes op equals or notEquals");
                if (!val || !val->isBool()) bad(cwhere, "\"value\" must be true or false");
                // Bools share the float field as 1 or 0; holds() turns it back with value != 0.
                cond.value = val->asBool() ? 1.0f : 0.0f;
                break;
              case AnimatorParamType::Trigger:
                // Checks the raw key because `op` already holds "equals" when the file gave none.
                if (val || cv.get("op")) bad(cwhere, "a trigger condition takes no op or value");
                cond.op = AnimatorCondition::Op::IsSet;
                break;
            }
            tr.conditions.push_back(cond);
          }
        }
        st.transitions.push_back(std::move(tr));
      }
    }
    // Looked up after the states are read. Without the key, defaultState keeps its initial 0, the
    // first state.
    if (const Value* d = l.get("default")) {
      if (!d->isString()) bad(lwhere, "\"default\" must be a state name");
      layer.defaultState = layer.findState(d->asString());
      if (layer.defaultState < 0) bad(lwhere, "unknown default state '" + d->asString() + "'");
    }
    c->layers.push_back(std::move(layer));
  }
  return c;
}

// The full path serves as the label while parsing, so errors point at the file; the asset then
// takes the short name it was requested by.
std::shared_ptr<AnimatorController> AnimatorController::load(const std::string& contentDir,
                                                             const std::string& name) {
  // Names are plain file stems: a name cannot reach outside the animators folder.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name[0] == '.')
    throw std::runtime_error("bad animator controller name '" + name + "'");
  std::filesystem::path p = std::filesystem::path(contentDir) / "animators" / (name + ".json");
  std::ifstream in(p);
  if (!in) throw std::runtime_error("no animator controller '" + name + "' (" + p.string() + ")");
  std::stringstream ss;
  ss << in.rdbuf();
  Value v;
  try {
    v = parseJson(ss.str());
  } catch (const std::exception& e) {
    throw std::runtime_error(p.string() + ": " + e.what());
  }
  auto c = fromValue(v, p.string());
  c->name = name;
  return c;
}

// --- Animator ------------------------------------------------------------------

void Animator::setController(std::shared_ptr<AnimatorController> c) {
  controller = std::move(c);
  bind();
}

// Const, with the state it rebuilds mutable, so that getters can call it as well. It compares
// pointers, so binding the same controller again returns at once and keeps the current values and
// states.
void Animator::bind() const {
  if (bound_ == controller) return;
  // Holding a shared reference keeps the bound controller alive, so a new one cannot turn up at
  // the same address and pass for the old.
  bound_ = controller;
  values_.clear();
  layers_.clear();
  if (!controller) return;
  // One entry per parameter in the same order, so an index from findParameter() fits both lists;
  // layers_ mirrors the layers likewise. Change counters restart at 0 too.
  for (const auto& p : controller->parameters) values_.push_back({p.defaultFloat, p.defaultBool});
  for (const auto& l : controller->layers) layers_.push_back({l.defaultState, 0, 0});
}

// Keyed by the whole message, so the same unknown name is reported separately for, say, setFloat
// and getFloat. The message counts as given even when no engine is there to log it.
void Animator::warnOnce(const std::string& what) const {
  if (!warned_.insert(what).second) return;
  if (Engine::current())
    logError("Animator on '" + gameObject().name() + "': " + what);
}

// Returns an index valid for both the controller's parameters and values_, or -1 after a warning.
// `op` only names the caller in the message.
int Animator::param(std::string_view name, AnimatorParamType type, const char* op) const {
  bind();
  if (!controller) {
    warnOnce(std::string(op) + "(\"" + std::string(name) + "\") without a controller");
    return -1;
  }
  int i = controller->findParameter(name);
  if (i < 0) {
    warnOnce(std::string(op) + ": no parameter '" + std::string(name) + "'");
    return -1;
  }
  if (controller->parameters[i].type != type) {
    warnOnce(std::string(op) + ": parameter '" + std::string(name) + "' has another type");
    return -1;
  }
  return i;
}

// Binds first, so a non-null result also guarantees that layers_[layer] exists; callers index it
// without another check.
const AnimatorLayer* Animator::layerData(int layer, const char* op) const {
  bind();
  if (!controller || layer < 0 || layer >= static_cast<int>(controller->layers.size())) {
    warnOnce(std::string(op) + ": no layer " + std::to_string(layer));
    return nullptr;
  }
  return &controller->layers[layer];
}

void Animator::setFloat(std::string_view name, float v) {
  if (int i = param(name, AnimatorParamType::Float, "setFloat"); i >= 0) values_[i].f = v;
}
float Animator::getFloat(std::string_view name) const {
  int i = param(name, AnimatorParamType::Float, "getFloat");
  return i >= 0 ? values_[i].f : 0.0f;
}
void Animator::setBool(std::string_view name, bool v) {
  if (int i = param(name, AnimatorParamType::Bool, "setBool"); i >= 0) values_[i].b = v;
}
bool Animator::getBool(std::string_view name) const {
  int i = param(name, AnimatorParamType::Bool, "getBool");
  return i >= 0 && values_[i].b;
}
// Stays set until a transition that tests it fires or resetTrigger() clears it. Setting it twice
// before an update still counts once.
void Animator::setTrigger(std::string_view name) {
  if (int i = param(name, AnimatorParamType::Trigger, "setTrigger"); i >= 0) values_[i].b = true;
}
void Animator::resetTrigger(std::string_view name) {
  if (int i = param(name, AnimatorParamType::Trigger, "resetTrigger"); i >= 0)
    values_[i].b = false;
}
bool Animator::getTrigger(std::string_view name) const {
  int i = param(name, AnimatorParamType::Trigger, "getTrigger");
  return i >= 0 && values_[i].b;
}

// Does no range checks: callers pass indices from the loaded data or from findState(). Time is
// stored in seconds, so 0.5 on a 2-second clip becomes 1.0. Re-entering the current state counts
// as a change.
void Animator::enter(int layer, int state, float normalizedTime) {
  const AnimatorState& s = controller->layers[layer].states[state];
  LayerState& ls = layers_[layer];
  ls.state = state;
  ls.time = normalizedTime * s.length;
  ++ls.changes;
}

// Leaves parameters alone, so a pending trigger survives and may fire from the new state at the
// next update.
void Animator::play(std::string_view state, int layer, float normalizedTime) {
  const AnimatorLayer* l = layerData(layer, "play");
  if (!l) return;
  int s = l->findState(state);
  if (s < 0) {
    warnOnce("play: no state '" + std::string(state) + "' on layer " + std::to_string(layer));
    return;
  }
  enter(layer, s, normalizedTime);
}

const std::string& Animator::currentStateName(int layer) const {
  // Static because the function returns a reference, which needs something lasting to refer to
  // when there is no layer.
  static const std::string kNone;
  const AnimatorLayer* l = layerData(layer, "currentStateName");
  return l ? l->states[layers_[layer].state].name : kNone;
}

float Animator::normalizedTime(int layer) const {
  const AnimatorLayer* l = layerData(layer, "normalizedTime");
  if (!l) return 0;
  const LayerState& ls = layers_[layer];
  // The stored time already includes the playback speeds, so only the clip length is divided out.
  return ls.time / l->states[ls.state].length;
}

// Moves time within the current state without counting a change; it can also bring the state up to
// an exit time or back below it.
void Animator::setNormalizedTime(float t, int layer) {
  const AnimatorLayer* l = layerData(layer, "setNormalizedTime");
  if (!l) return;
  LayerState& ls = layers_[layer];
  ls.time = t * l->states[ls.state].length;
}

float Animator::posePhase(int layer) const {
  const AnimatorLayer* l = layerData(layer, "posePhase");
  if (!l) return 0;
  float t = normalizedTime(layer);
  // A normalised time of 2.25 gives 0.25 when looping and 1 otherwise. A looping clip at exactly
  // 1.0 is back at 0.
  if (l->states[layers_[layer].state].loop) return t - std::floor(t);
  return std::min(t, 1.0f);
}

int Animator::stateChanges(int layer) const {
  const AnimatorLayer* l = layerData(layer, "stateChanges");
  return l ? layers_[layer].changes : 0;
}

// All conditions must hold. A transition with neither conditions nor an exit time always holds.
bool Animator::holds(const AnimatorTransition& t, const LayerState& ls,
                     const AnimatorState& s) const {
  // Compares the whole normalised time, not the looped fraction, so an exit time of 1 stays
  // satisfied after the first play.
  if (t.exitTime >= 0 && ls.time / s.length < t.exitTime) return false;
  for (const auto& c : t.conditions) {
    const ParamValue& v = values_[c.parameter];
    bool isBool = controller->parameters[c.parameter].type == AnimatorParamType::Bool;
    bool ok = false;
    switch (c.op) {
      case AnimatorCondition::Op::Equals:
        ok = isBool ? v.b == (c.value != 0) : std::fabs(v.f - c.value) <= kFloatEpsilon;
        break;
      case AnimatorCondition::Op::NotEquals:
        ok = isBool ? v.b != (c.value != 0) : std::fabs(v.f - c.value) > kFloatEpsilon;
        break;
      case AnimatorCondition::Op::Greater: ok = v.f > c.value; break;
      case AnimatorCondition::Op::Less: ok = v.f < c.value; break;
      case AnimatorCondition::Op::IsSet: ok = v.b; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Transitions run before time advances, so an exit time is noticed one update after it is reached.
// With a 1-second clip, exitTime 1 and steps of 0.5, the second update reaches 1.0 and the third
// leaves, giving the new state its first 0.5.
void Animator::update(float dt) {
  bind();
  if (!controller) return;
  for (size_t li = 0; li < controller->layers.size(); ++li) {
    const AnimatorLayer& l = controller->layers[li];
    LayerState& ls = layers_[li];
    // Follow transitions, at most one hop per state, so always-true cycles end.
    for (size_t hop = 0; hop < l.states.size(); ++hop) {
      // Read again on each hop, since enter() changes ls.state. With two states that always lead
      // to each other, the limit allows two hops: the layer ends where it began, at time 0, with
      // two changes counted.
      const AnimatorState& s = l.states[ls.state];
      const AnimatorTransition* fired = nullptr;
      for (const auto& t : s.transitions)
        if (holds(t, ls, s)) {
          fired = &t;
          break;
        }
      if (!fired) break;
      // Only the triggers of the transition that fired are cleared; those of rejected ones stay
      // set. Clearing them before the next hop keeps one trigger from carrying the layer through
      // two transitions. Values are shared by all layers, so a trigger used up here is already
      // unset for later layers in this update.
      for (const auto& c : fired->conditions)
        if (c.op == AnimatorCondition::Op::IsSet) values_[c.parameter].b = false;
      enter(static_cast<int>(li), fired->to, 0);
    }
    // Uses the speed of the state reached after the hops. A step of 0.02 at animator speed 1 and
    // state speed 2 adds 0.04.
    ls.time += dt * speed * l.states[ls.state].speed;
  }
}

void Animator::onCreate() {
  bind();
  shownBefore_ = false;  // a copy starts over
}

void Animator::onEnable() {
  // Must be read before the flag is set below, or the very first enable would count as a restart.
  const bool restart = restartOnEnable && shownBefore_;
  shownBefore_ = true;
  if (!restart) return;
  bind();
  if (!controller) return;
  // Goes through enter(), so a restart raises each layer's change count. Parameter values,
  // including pending triggers, are not touched.
  for (size_t li = 0; li < controller->layers.size(); ++li)
    enter(static_cast<int>(li), controller->layers[li].defaultState, 0);
}

// This hook and onFrame() test the same flag in opposite ways, so a given setting advances time
// from just one of them.
void Animator::onPhysicsStep() {
  if (animatePhysics) update(deltaTime());
}

void Animator::onFrame() {
  if (!animatePhysics) update(deltaTime());
}

SD_COMPONENT(Animator) {
  t.field("controller", &Animator::controller);
  t.field("animatePhysics", &Animator::animatePhysics);
  t.field("speed", &Animator::speed);
  t.field("restartOnEnable", &Animator::restartOnEnable);
  // Bound to the one-argument wrapper, so a call by name acts on layer 0 and starts the state at
  // time 0.
  t.method("play", &Animator::playState);
  t.method("setTrigger", &Animator::setTriggerNamed);
}

}  // namespace sd
