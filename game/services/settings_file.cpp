/*
 * Keeps the player's audio, window and key choices in memory and mirrors them in settings.json
 * under the engine's data directory. The constructor loads the file, applyAtLaunch and applyKeys
 * pass the values to audio and input, and the methods that change a choice write the whole file
 * again. With no data directory the path stays empty, nothing is read or written, and choices last
 * only for the run.
 */
#include "game/services/settings_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/audio/mixer.h"
#include "engine/engine.h"
#include "engine/event_log.h"
#include "engine/value.h"
#include "game/services/setting_panel.h"

namespace sd {

SettingsFile::SettingsFile(Engine& engine) : engine_(engine) {
  if (!engine.dataDir().empty()) {
    path_ = engine.dataDir() / "settings.json";
    load();
  }
}

void SettingsFile::load() {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;
  std::ifstream in(path_);
  std::stringstream ss;
  ss << in.rdbuf();
  Value v;
  try {
    v = parseJson(ss.str());
    if (!v.isObject()) throw std::runtime_error("not a JSON object");
  } catch (const std::exception& e) {
    std::filesystem::path aside = path_;
    // An unreadable file is renamed to settings.json.bad, since the next save would otherwise
    // replace it. Returning here leaves the members at their defaults.
    aside += ".bad";
    std::filesystem::rename(path_, aside, ec);
    logError("settings: " + path_.string() + " cannot be read (" + e.what() + "); moved to " + aside.string() +
             ", using the defaults");
    return;
  }
  // A missing key or a value of another type leaves the default: "music": 1 changes nothing.
  auto boolAt = [&](const char* key, auto& out) {
    if (const Value* x = v.get(key); x && x->isBool()) out = x->asBool();
  };
  auto sizeAt = [&](const char* key, std::optional<int>& out) {
    // The range is tested before the cast to int, so a huge number is left out instead of
    // overflowing.
    if (const Value* x = v.get(key); x && x->isInteger() && x->asNumber() >= 240 && x->asNumber() <= 16384)
      out = static_cast<int>(x->asNumber());
  };
  boolAt("music", music);
  boolAt("sound", sound);
  bool fs = false;
  // The optional stays empty when the key is absent, which lets save leave it out again.
  if (const Value* x = v.get("fullscreen"); x && x->isBool()) {
    boolAt("fullscreen", fs);
    fullscreen = fs;
  }
  sizeAt("windowWidth", windowWidth);
  sizeAt("windowHeight", windowHeight);
  if (const Value* keys = v.get("keys"); keys && keys->isObject())
    for (const auto& [id, name] : keys->members()) {
      const int i = KeyBindings::find(id);
      const Key k = name.isString() ? keyFromName(name.asString()) : Key::None;
      // The test for a negative index must come first, as -1 cast to size_t would be a huge index.
      // A rejected entry is logged and the loop goes on with the others.
      if (i < 0 || !keys_.bind(static_cast<size_t>(i), k))
        logError("settings: ignoring the key \"" + name.dump() + "\" for \"" + id + "\"");
    }
}

bool SettingsFile::save() const {
  if (path_.empty()) return false;
  std::string out = "{\"version\": 1, \"music\": ";
  out += music ? "true" : "false";
  out += ", \"sound\": ";
  out += sound ? "true" : "false";
  if (fullscreen) out += std::string(", \"fullscreen\": ") + (*fullscreen ? "true" : "false");
  // The two sizes are written only as a pair.
  if (windowWidth && windowHeight)
    out += ", \"windowWidth\": " + std::to_string(*windowWidth) + ", \"windowHeight\": " + std::to_string(*windowHeight);
  out += ", \"keys\": {";
  for (size_t i = 0; i < kDrivingActions.size(); ++i) {
    if (i) out += ", ";
    appendJsonString(out, kDrivingActions[i].id);
    out += ": ";
    appendJsonString(out, keyName(keys_.key(i)));
  }
  out += "}}\n";
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  // Writing to a second file and renaming it leaves the old settings whole if the write fails.
  std::filesystem::path tmp = path_;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::trunc);
    f << out;
    // Pushes buffered text out now, so that a failed write shows in the test below. The block then
    // closes the stream before the rename.
    f.flush();
    if (!f) {
      logError("settings: cannot write " + tmp.string());
      return false;
    }
  }
  std::filesystem::rename(tmp, path_, ec);
  if (ec) {
    logError("settings: cannot replace " + path_.string() + ": " + ec.message());
    return false;
  }
  return true;
}

// Has to run before SettingPanel and SettingsHandler start, because they read the flag and volume
// set here. The flag is the reverse of music: music on means isMusicStopped is false.
void SettingsFile::applyAtLaunch() {
  SettingPanel::isMusicStopped = !music;
  AudioListener::setVolume(sound ? 1.0f : 0.0f);
  applyKeys();
}

void SettingsFile::applyKeys() { engine_.input().setKeyMap(keys_.keyMap()); }

void SettingsFile::rememberAudio() {
  const bool m = !SettingPanel::isMusicStopped, s = AudioListener::volume() > 0.0f;
  // Leaves the file alone when neither switch has changed.
  if (m == music && s == sound) return;
  music = m;
  sound = s;
  save();
}

void SettingsFile::rememberWindow(bool fs, int width, int height) {
  // In fullscreen the size is not compared, because it would not be stored. An empty optional
  // equals neither true nor false, so the first report always gets past this test.
  if (fullscreen == fs && (fs || (windowWidth == width && windowHeight == height))) return;
  fullscreen = fs;
  // A fullscreen window's size is the screen's: keep the windowed size it had.
  if (!fs && width >= 320 && height >= 240) {
    windowWidth = width;
    windowHeight = height;
  }
  save();
}

bool SettingsFile::bindKey(size_t action, Key k) {
  // A refused key changes neither the input map nor the file. True means the key is in force for
  // this run; the result of save is not passed on.
  if (!keys_.bind(action, k)) return false;
  applyKeys();
  save();
  return true;
}

void SettingsFile::resetKeys() {
  keys_.reset();
  applyKeys();
  save();
}

}  // namespace sd
