// The desktop's settings file: settings.json in the player's data folder,
// remembering the music and sound switches, fullscreen, the window's size and
// the driving keys across launches.
//
//   {"version": 1, "music": true, "sound": false, "fullscreen": false,
//    "windowWidth": 1600, "windowHeight": 900, "keys": {"nitro": "N", ...}}
//
// Read when the game starts (applyAtLaunch sets the run's music flag, the
// listener volume and the key map), written (to a temporary file, then renamed
// over the old one) whenever one of them changes. A run without a data folder
// (tests, tools) reads and writes nothing, so the switches last for the process
// only. A file that cannot be read is moved aside (settings.json.bad) with a
// log line and the defaults are used; unknown keys are ignored, a bad value
// keeps its default.
#pragma once

#include <filesystem>
#include <optional>

#include "game/services/key_bindings.h"

namespace sd {

class Engine;

class SettingsFile {
 public:
  explicit SettingsFile(Engine& engine);

  // Applies what the file remembers to the run.
  void applyAtLaunch();
  // Takes the run's music flag and listener volume and saves them.
  void rememberAudio();
  // The window's state, saved when it changes (the window calls it at quit).
  void rememberWindow(bool fullscreen, int width, int height);
  // Rebinds a driving action (see KeyBindings::bind), applies and saves it.
  bool bindKey(size_t action, Key k);
  void resetKeys();
  const KeyBindings& keys() const { return keys_; }

  bool music = true;
  bool sound = true;
  std::optional<bool> fullscreen;
  std::optional<int> windowWidth, windowHeight;

  const std::filesystem::path& path() const { return path_; }
  bool save() const;

 private:
  void load();
  void applyKeys();
  Engine& engine_;
  std::filesystem::path path_;  // empty: nothing is remembered
  KeyBindings keys_;
};

}  // namespace sd
