// Music and sound switches.
//
// "Music" is a scene's background track, switched by muting its audio source;
// "sound" is every other sound, switched by the global listener volume (1 or 0).
// The music sources ignore the listener volume, so the two switches never touch
// each other. The music choice is the run's `isMusicStopped` flag (it outlives
// scene loads, not the process); the sound choice is the listener volume itself.
//
//   SettingPanel     the menu's settings panel: the two toggles, their "off"
//                    crosses, the menu music and the panel's click
//   SettingsHandler  a gameplay scene's music: muted at start when music is off
//
// Both also tell the settings file (settings_file.h), which remembers the two
// switches across launches for the desktop; the components themselves keep only
// the run's state.
#pragma once

#include "engine/instance.h"
#include "engine/object.h"

namespace sd {

class AudioSource;
class Toggle;

// The run's music switch (a fresh engine starts with music on).
struct AudioSettings {
  explicit AudioSettings(Engine&) {}
  bool isMusicStopped = false;
};

class SettingPanel : public Component {
 public:
  Ref<Toggle> musicToggle, soundToggle;
  Ref<GameObject> musicCross, soundCross;
  Ref<AudioSource> MainMenuAudio;
  Ref<AudioSource> buttonSound;
  Ref<GameObject> settingPanelObj;

  // True while the music is switched off; read by SettingsHandler in the levels.
  static constexpr ServiceField<&AudioSettings::isMusicStopped> isMusicStopped{};

  void onMusicToggle();
  void onSoundToggle();
  void ShowSettings();
  void HideSettings();

  void onStart() override;
};

class SettingsHandler : public Component {
 public:
  Ref<AudioSource> gamePlayMusic;

  void onStart() override;
};

}  // namespace sd
