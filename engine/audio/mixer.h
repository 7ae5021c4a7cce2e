// The mixer: every sound playing in the game, mixed to one stereo stream.
//
// One per engine (engine().service<Mixer>()). A voice is one clip playing with
// its own settings (volume, pitch, pan, loop, mute, ignoreListenerVolume); the
// mixer also holds the global listener volume (0..1) that scales every voice
// except those set to ignore it (the music, so the music and sound switches stay
// independent).
//
// Output: an SDL audio device (44100 Hz, stereo float, a callback that calls
// mix() under the mixer's lock). Headless engines, and machines where SDL audio
// cannot be opened, run silent: no device, but every voice keeps its state and
// the mixer's frame-end hook advances voices by the frame's real time, so a
// one-shot stops "playing" after its length, as it would with sound.
//
// mix() is a pure function of the voices: tests call it directly. In silent
// mode the frame hook also advances voices, so a test either ticks the engine
// or calls mix(), not both for the same voice.
//
// Voice changes are smoothed over about 5 ms (volume, mute, pan, stop), so
// switches do not click. Output goes through a soft limiter: transparent up to
// 0.8, never beyond 1.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace sd {

class Engine;

struct VoiceSettings {
  float volume = 1.0f;  // 0..1 (clamped)
  float pitch = 1.0f;   // playback rate: 2 plays an octave up and twice as fast (0..8)
  float pan = 0.0f;     // -1 left .. 1 right
  bool loop = false;    // repeat the clip's loop range until stopped
  bool mute = false;    // silent but still playing (the position moves on)
  bool ignoreListenerVolume = false;  // not scaled by the listener volume
  bool operator==(const VoiceSettings&) const = default;
};

// Identifies a voice; 0 is no voice. Stale ids (the voice ended or was
// stopped) are safe to pass anywhere: they do nothing and read as not playing.
using VoiceId = uint64_t;

class Mixer {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;

  // The per-engine service: registers a frame-end hook on `engine` and opens
  // an audio device unless the engine is headless.
  explicit Mixer(Engine& engine);
  // The same with an explicit choice of opening a device (tests of the output).
  Mixer(Engine& engine, bool openDevice);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Starts `clip` from its beginning. Returns 0 for a null clip. A lazy clip
  // not yet rendered starts rendering (on a worker when a device is open); its
  // voice waits, silent, at the start until the samples are ready.
  VoiceId play(std::shared_ptr<AudioClip> clip, const VoiceSettings& settings = {});
  // Stops a voice (it fades out over a few ms; isPlaying is false at once).
  void stop(VoiceId id);
  void stopAll();
  void setSettings(VoiceId id, const VoiceSettings& settings);
  // A paused voice keeps its position and is not playing.
  void setPaused(VoiceId id, bool paused);

  // Started, not ended, not stopped, not paused. A muted voice is playing.
  bool isPlaying(VoiceId id) const;
  bool isPaused(VoiceId id) const;
  // Seconds into the clip (0 for no voice).
  double time(VoiceId id) const;
  // Voices playing or paused.
  int voiceCount() const;

  float listenerVolume() const;
  void setListenerVolume(float v);

  // Mixes `frames` stereo frames (interleaved left, right) into `out`,
  // overwriting it, and advances the voices. Thread-safe.
  void mix(float* out, int frames);
  // Advances every playing voice by `seconds` without producing sound (silent
  // mode); the frame hook calls it with the frame's real time.
  void advance(double seconds);
  // Per-frame work (the frame-end hook): silent-mode time, freeing ended voices.
  void update();

  // True when sound goes to an audio device.
  bool hasDevice() const { return device_ != 0; }

 private:
  enum class State : uint8_t { Free, Playing, Paused, Releasing, Ended };
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    VoiceSettings settings;
    double pos = 0;  // frames into the clip
    float gainL = 0, gainR = 0;
    uint32_t generation = 1;
    State state = State::Free;
  };

  void openDevice();
  static void callback(void* self, uint8_t* stream, int len);
  Voice* find(VoiceId id);
  const Voice* find(VoiceId id) const;
  void targetGains(const Voice& v, float& l, float& r) const;
  void mixVoice(Voice& v, float* out, int frames);
  // Moves a voice's position by `clipFrames` frames of its clip (wrapping in its
  // loop range when looping); false when a one-shot ran past its end.
  static bool move(Voice& v, double clipFrames);

  Engine* engine_;
  uint32_t device_ = 0;
  bool ownsSubsystem_ = false;
  double lastRealTime_ = 0;
  // Songs nothing holds go this long after a scene change (see update()).
  static constexpr double kSongSweepDelay = 1.0;
  uint64_t switchesSeen_ = 0;
  double songSweepAt_ = -1;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  float listenerVolume_ = 1.0f;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The global listener volume of the live engine's mixer, as game code sees it:
// AudioListener::setVolume(0) silences every sound but the music.
struct AudioListener {
  static float volume();
  static void setVolume(float v);
};

}  // namespace sd
