/*
 * Tracks one mixer voice per component and forwards the public fields to it. voice_ is the handle,
 * 0 before a first Play() and after Stop(); pushed_ holds the settings last sent, so push() calls
 * the mixer only when something differs. Play() creates the mixer service if needed, while the
 * other calls only look for an existing one. The enable, disable and destroy callbacks drive
 * Play() and Stop(), and onLateFrame() picks up fields written directly.
 */
#include "engine/audio/audio_source.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

// voice_ and pushed_ keep their defaults: with a copied handle, the copy could stop or retune the
// original's sound.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      volume(o.volume),
      pitch(o.pitch),
      pan(o.pan),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      mute(o.mute),
      ignoreListenerVolume(o.ignoreListenerVolume) {}

Mixer* AudioSource::mixer(bool create) {
  Engine* e = Engine::current();
  if (!e) return nullptr;
  return create ? &e->service<Mixer>() : e->findService<Mixer>();
}

VoiceSettings AudioSource::settings() const {
  VoiceSettings s;
  s.volume = volume;
  s.pitch = pitch;
  s.pan = pan;
  s.loop = loop;
  s.mute = mute;
  s.ignoreListenerVolume = ignoreListenerVolume;
  return s;
}

void AudioSource::push() {
  if (!voice_) return;
  VoiceSettings s = settings();
  if (s == pushed_) return;
  if (Mixer* m = mixer(false)) m->setSettings(voice_, s);
  pushed_ = s;
}

void AudioSource::Play() {
  // Active and enabled, even before this component's own onEnable has run (a
  // sibling's onEnable may start it).
  if (!clip || destroyed() || !enabled() || !gameObject().activeInHierarchy()) return;
  Mixer* m = mixer(true);
  if (!m) return;
  // Must come before voice_ is overwritten, or the old sound could no longer be reached. A handle
  // of 0 or of an ended voice is ignored.
  m->stop(voice_);
  pushed_ = settings();
  // The handle stays here after a one-shot ends; the mixer's generation check keeps it from acting
  // on a later voice in the same slot.
  voice_ = m->play(clip, pushed_);
  emitEvent("sound", {{"clip", clip->name()}, {"path", gameObject().path()}});
}

void AudioSource::Stop() {
  if (!voice_) return;
  if (Mixer* m = mixer(false)) m->stop(voice_);
  voice_ = 0;
}

void AudioSource::Pause() {
  if (Mixer* m = mixer(false)) m->setPaused(voice_, true);
}

void AudioSource::UnPause() {
  if (Mixer* m = mixer(false)) m->setPaused(voice_, false);
}

bool AudioSource::isPlaying() const {
  Mixer* m = mixer(false);
  return m && m->isPlaying(voice_);
}

double AudioSource::time() const {
  Mixer* m = mixer(false);
  return m ? m->time(voice_) : 0.0;
}

void AudioSource::setClip(std::shared_ptr<AudioClip> c) {
  // Setting the same clip again leaves its sound running.
  if (c == clip) return;
  Stop();
  clip = std::move(c);
}

void AudioSource::setMute(bool m) {
  mute = m;
  push();
}
void AudioSource::setVolume(float v) {
  volume = v;
  push();
}
void AudioSource::setPitch(float p) {
  pitch = p;
  push();
}
void AudioSource::setLoop(bool l) {
  loop = l;
  push();
}
void AudioSource::setIgnoreListenerVolume(bool i) {
  ignoreListenerVolume = i;
  push();
}

void AudioSource::onEnable() {
  if (playOnAwake) Play();
}

void AudioSource::onDisable() {
  Stop();
}

void AudioSource::onDestroy() {
  Stop();
}

void AudioSource::onLateFrame() {
  push();
}

// Scenes and Registry::call() use these names, so renaming one breaks the content that mentions
// it.
SD_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("volume", &AudioSource::volume);
  t.field("pitch", &AudioSource::pitch);
  t.field("pan", &AudioSource::pan);
  t.field("loop", &AudioSource::loop);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.field("mute", &AudioSource::mute);
  t.field("ignoreListenerVolume", &AudioSource::ignoreListenerVolume);
  t.method("Play", &AudioSource::Play);
  t.method("Stop", &AudioSource::Stop);
  t.method("Pause", &AudioSource::Pause);
  t.method("UnPause", &AudioSource::UnPause);
  t.method("setMute", &AudioSource::setMute);
  t.method("setVolume", &AudioSource::setVolume);
}

}  // namespace sd
