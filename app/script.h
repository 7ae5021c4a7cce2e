// Timed actions for headless runs and tests (--script FILE), one a line:
//   at 3.5 key F down          press / release a key (names as in engine/input.h)
//   at 6 click Canvas/Pause    click the button at that object path
//   at 7 call Canvas/HUD UIManager onPaused [arg]
//   at 8 app background        the game goes to the background (as minimising
//   at 9 app foreground        the window does) and comes back
// Times are seconds of real time since the start (so a script can resume a game
// it paused). Blank lines and lines starting with # are ignored.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/value.h"

namespace sd {

class Engine;

struct ScriptAction {
  enum class Kind { Key, Click, Call, App } kind = Kind::Key;
  double at = 0;
  int line = 0;
  Key key = Key::None;
  bool down = false;  // Key: pressed; App: to the background
  std::string path, component, method;
  std::optional<Value> arg;
};

// The latest time a script line may name: about a year of play.
inline constexpr double kMaxScriptTime = 32000000;

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a script; throws ScriptError naming the line of the first bad one.
std::vector<ScriptAction> parseScript(const std::string& text, const std::string& label);

// Runs the actions at their times from a frame-start hook of `engine`.
class ScriptRunner {
 public:
  ScriptRunner(Engine& engine, std::vector<ScriptAction> actions);

 private:
  void apply(const ScriptAction& a);
  Engine& engine_;
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
};

// Clicks the button (any component with a registered "click" method) at `path`.
bool clickAt(Engine& engine, const std::string& path);

}  // namespace sd
