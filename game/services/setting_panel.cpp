/*
 * Switches music and the other sounds separately and carries the music choice into the levels. A
 * toggle handler reads its widget, updates the cross and the audio state, and then has
 * SettingsFile record the result. In the other direction, the start methods read the shared flag
 * and the listener volume to bring the toggles and the music sources into line.
 */
#include "game/services/setting_panel.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/registry.h"
#include "engine/ui/widgets.h"
#include "game/services/settings_file.h"

namespace sd {

namespace {
void show(const Ref<GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
void play(const Ref<AudioSource>& s) {
  if (s) s->Play();
}
}  // namespace

void SettingPanel::onStart() {
  if (MainMenuAudio) MainMenuAudio->setIgnoreListenerVolume(true);
  if (isMusicStopped) {
    if (MainMenuAudio) MainMenuAudio->setMute(true);
    // Set without notifying, because this only reflects the current state; running the toggle's
    // handler would play the click and go through the settings file during start.
    if (musicToggle) musicToggle->setIsOnWithoutNotify(false);
  }
  // Comparing with exactly 0 works because the sound switch writes only 0 or 1.
  if (AudioListener::volume() == 0.0f && soundToggle) soundToggle->setIsOnWithoutNotify(false);
}

void SettingPanel::onMusicToggle() {
  // With no toggle assigned the music counts as on.
  const bool on = !musicToggle || musicToggle->isOn;
  show(musicCross, !on);
  if (MainMenuAudio) MainMenuAudio->setMute(!on);
  isMusicStopped = !on;
  // Has to follow the flag's change: rememberAudio reads the flag and the listener volume, not the
  // toggles, and would otherwise find nothing new to store.
  engine().service<SettingsFile>().rememberAudio();
  play(buttonSound);
}

void SettingPanel::onSoundToggle() {
  const bool on = !soundToggle || soundToggle->isOn;
  show(soundCross, !on);
  AudioListener::setVolume(on ? 1.0f : 0.0f);
  engine().service<SettingsFile>().rememberAudio();
  play(buttonSound);
}

void SettingPanel::ShowSettings() {
  show(settingPanelObj, true);
  play(buttonSound);
}

void SettingPanel::HideSettings() {
  show(settingPanelObj, false);
  play(buttonSound);
}

void SettingsHandler::onStart() {
  if (!gamePlayMusic) return;
  // The flag is read once here, so a later change of it does not reach this source by itself.
  gamePlayMusic->setMute(SettingPanel::isMusicStopped);
  gamePlayMusic->setIgnoreListenerVolume(true);
}

SD_COMPONENT(SettingPanel) {
  t.field("musicToggle", &SettingPanel::musicToggle);
  t.field("soundToggle", &SettingPanel::soundToggle);
  t.field("musicCross", &SettingPanel::musicCross);
  t.field("soundCross", &SettingPanel::soundCross);
  t.field("MainMenuAudio", &SettingPanel::MainMenuAudio);
  t.field("buttonSound", &SettingPanel::buttonSound);
  t.field("settingPanelObj", &SettingPanel::settingPanelObj);
  t.method("onMusicToggle", &SettingPanel::onMusicToggle);
  t.method("onSoundToggle", &SettingPanel::onSoundToggle);
  t.method("ShowSettings", &SettingPanel::ShowSettings);
  t.method("HideSettings", &SettingPanel::HideSettings);
}

SD_COMPONENT(SettingsHandler) { t.field("gamePlayMusic", &SettingsHandler::gamePlayMusic); }

}  // namespace sd
