/*
 * Turns script text into a list of actions sorted by time, then plays that list against the
 * engine's real-time clock. parseScript() checks the grammar and stops at the first bad line with
 * a ScriptError; object paths, component names and methods are looked up only when an action runs,
 * and a failed lookup is logged while the run goes on. ScriptRunner walks the list with one
 * forward index from a frame-start hook, so each action is applied once.
 */
#include "app/script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

namespace {
// Tries the narrowest reading first: true or false, then a number if strtod uses up the whole
// text, then a quoted string, else the text as it stands. So 12 is a number, "12" in quotes is the
// string 12, and 12abc is a string too.
Value parseArg(const std::string& s) {
  if (s == "true") return Value(true);
  if (s == "false") return Value(false);
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (!s.empty() && end && *end == '\0') return Value(d);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return Value(s.substr(1, s.size() - 2));
  return Value(s);
}
}  // namespace

std::vector<ScriptAction> parseScript(const std::string& text, const std::string& label) {
  std::vector<ScriptAction> out;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // Builds the error and leaves the throw to the caller. It reads n and line by reference, so
    // the message names the line being parsed.
    auto fail = [&](const std::string& why) -> ScriptError {
      return ScriptError(label + ":" + std::to_string(n) + ": " + why + ": '" + line + "'");
    };
    std::istringstream ls(line);
    std::string word;
    if (!(ls >> word) || word[0] == '#') continue;
    if (word != "at") throw fail("a line starts with 'at TIME'");
    ScriptAction a;
    a.line = n;
    std::string timeText;
    if (!(ls >> timeText)) throw fail("missing time");
    char* end = nullptr;
    a.at = std::strtod(timeText.c_str(), &end);
    // strtod stops at the first character it can't use, so 3.5s is refused by the end test. It
    // also accepts nan and inf, which isfinite turns away; a NaN would break the ordering in the
    // sort below.
    if (!end || end == timeText.c_str() || *end != '\0' || !std::isfinite(a.at) || a.at < 0 ||
        a.at > kMaxScriptTime)
      throw fail("bad time '" + timeText + "' (seconds, a finite number from 0 to " +
                 std::to_string(static_cast<int>(kMaxScriptTime)) + ")");
    std::string verb;
    if (!(ls >> verb)) throw fail("missing action");
    if (verb == "key") {
      std::string k, state;
      if (!(ls >> k >> state)) throw fail("expected 'key NAME down|up'");
      a.kind = ScriptAction::Kind::Key;
      a.key = keyFromName(k);
      if (a.key == Key::None) throw fail("unknown key '" + k + "'");
      if (state != "down" && state != "up") throw fail("expected down or up");
      a.down = state == "down";
    } else if (verb == "click") {
      a.kind = ScriptAction::Kind::Click;
      if (!(ls >> a.path)) throw fail("expected 'click PATH'");
    } else if (verb == "call") {
      a.kind = ScriptAction::Kind::Call;
      if (!(ls >> a.path >> a.component >> a.method))
        throw fail("expected 'call PATH Component method [arg]'");
      std::string rest;
      std::getline(ls, rest);
      // If only blanks follow the method, the first erase empties the string; the second then gets
      // npos + 1 = 0 and leaves it empty, so arg stays unset. The \r covers files with Windows
      // line ends.
      rest.erase(0, rest.find_first_not_of(" \t"));
      rest.erase(rest.find_last_not_of(" \t\r") + 1);
      if (!rest.empty()) a.arg = parseArg(rest);
      if (a.arg && a.arg->isNumber() && !std::isfinite(a.arg->asNumber()))
        throw fail("the argument '" + rest + "' is not a finite number");
    } else if (verb == "app") {
      std::string state;
      if (!(ls >> state) || (state != "background" && state != "foreground"))
        throw fail("expected 'app background|foreground'");
      a.kind = ScriptAction::Kind::App;
      a.down = state == "background";
    } else {
      throw fail("unknown action '" + verb + "'");
    }
    std::string extra;
    // A call has already consumed the rest of its line as the argument; the other actions must end
    // here.
    if (a.kind != ScriptAction::Kind::Call && (ls >> extra)) throw fail("unexpected '" + extra + "'");
    out.push_back(std::move(a));
  }
  // Stable, so actions with equal times keep their order in the file: a key's down and up both at
  // 3.5 still run as press, then release.
  std::stable_sort(out.begin(), out.end(),
                   [](const ScriptAction& x, const ScriptAction& y) { return x.at < y.at; });
  return out;
}

ScriptRunner::ScriptRunner(Engine& engine, std::vector<ScriptAction> actions)
    : engine_(engine), actions_(std::move(actions)) {
  // The hook holds this pointer, so the runner must stay alive and at the same address while the
  // engine runs its hooks. A long frame can make several actions due; they all run at the next
  // frame start, in list order. The 1e-9 absorbs rounding in the summed clock.
  engine_.addFrameStartHook([this] {
    // The frame about to run ends at realTime + dt; act on what falls due by its start.
    while (next_ < actions_.size() && actions_[next_].at <= engine_.clock().realTime() + 1e-9)
      apply(actions_[next_++]);
  });
}

bool clickAt(Engine& engine, const std::string& path) {
  GameObject* o = engine.world().findByPath(path);
  if (!o || !o->activeInHierarchy()) {
    logError("script: click " + path + ": no active object there");
    return false;
  }
  for (auto& c : o->components()) {
    const Component& comp = *c;
    // typeid of a reference gives the object's dynamic type, so the registry is asked about the
    // derived component. Only the first component with a click method is called.
    const TypeInfo* t = Registry::get().find(typeid(comp));
    if (t && t->method("click")) {
      t->method("click")->call(*c, nullptr);
      return true;
    }
  }
  logError("script: click " + path + ": nothing to click there");
  return false;
}

void ScriptRunner::apply(const ScriptAction& a) {
  switch (a.kind) {
    case ScriptAction::Kind::Key:
      engine_.input().setKey(a.key, a.down);
      break;
    case ScriptAction::Kind::Click:
      clickAt(engine_, a.path);
      break;
    case ScriptAction::Kind::App:
      engine_.setAppPaused(a.down);
      break;
    case ScriptAction::Kind::Call: {
      GameObject* o = engine_.world().findByPath(a.path);
      // The loop doesn't stop at a match, so with several components of the same type the last one
      // is called.
      Component* target = nullptr;
      if (o)
        for (auto& c : o->components())
          if (c->typeName() == a.component) target = c.get();
      if (!target) {
        logError("script line " + std::to_string(a.line) + ": no " + a.component + " at " + a.path);
        break;
      }
      try {
        Registry::call(*target, a.method, a.arg ? &*a.arg : nullptr);
      } catch (const LoadError& e) {
        logError("script line " + std::to_string(a.line) + ": " + e.what());
      }
      break;
    }
  }
}

}  // namespace sd
