// AudioSource: the component that plays a clip on an object.
//
//   "AudioSource": {"clip": "music1", "loop": true, "playOnAwake": true,
//                   "ignoreListenerVolume": true}
//
// Play() starts the clip from the beginning (restarting it if it was playing)
// and emits {"type":"sound","clip":...,"path":...} to the events stream, so
// headless runs and tests see every sound. Stop() ends it; Pause()/UnPause()
// hold and resume it. Muting keeps it playing, silent: unmuting resumes where the
// clip has got to, which is how the game switches music off and on.
//
// Settings are public fields; changes reach the playing voice at once through
// the setters, or by the end of the frame when a field is written directly (an
// engine sound writing `pitch` every frame).
//
// A source plays only while its object is active and the component enabled:
// Play() on an inactive source does nothing, and deactivating, disabling or
// destroying it stops its sound. playOnAwake plays each time it becomes active
// and enabled. Copies (instantiated templates) get the settings, not the sound.
#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/object.h"

namespace sd {

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;  // asset name in scenes
  float volume = 1.0f;              // 0..1
  float pitch = 1.0f;               // playback rate (engine sounds follow the speed with it)
  float pan = 0.0f;                 // -1 left .. 1 right
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  bool ignoreListenerVolume = false;  // music: not silenced by the sound switch

  AudioSource() = default;
  AudioSource(const AudioSource& o);

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // The clip is sounding or muted-but-running; false when stopped, paused, ended.
  bool isPlaying() const;
  // Seconds into the clip (0 when not playing).
  double time() const;

  // Changing the clip stops the current sound (Play() starts the new one).
  void setClip(std::shared_ptr<AudioClip> c);
  void setMute(bool m);
  void setVolume(float v);
  void setPitch(float p);
  void setLoop(bool l);
  void setIgnoreListenerVolume(bool i);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onLateFrame() override;

 private:
  VoiceSettings settings() const;
  void push();  // sends the settings to the playing voice
  static Mixer* mixer(bool create);

  VoiceId voice_ = 0;
  VoiceSettings pushed_;
};

}  // namespace sd
