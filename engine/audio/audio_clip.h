// A sound the mixer plays: mono samples at 44100 Hz, with a name.
//
// Clips are made from float samples (-1..1) and kept as 16-bit ones, half the
// memory of floats (a song is several seconds long); the mixer turns them back
// into floats as it plays. A sample comes back within half a 16-bit step of the
// float it was made from.
//
// Clips are named assets (Assets::get().find<AudioClip>("beep")); the audio
// module's provider synthesises them from the recipes in synth.h, so scene
// fields of type std::shared_ptr<AudioClip> take a clip name.
//
// A clip is either made with its samples, or lazy: its length is known at once
// but the samples are rendered on first need (long music loops). samples()
// renders on the calling thread and blocks; prepareAsync() renders on a worker
// thread and ready() tells when it is done. The mixer only reads ready clips,
// so nothing in the game waits for a render.
//
// A clip may carry loop points (a frame range repeated while a voice loops);
// by default the whole clip loops. loopable() marks clips made to loop without
// a seam (engine note, squeal, music), which says nothing about whether a given
// voice loops: that is the voice's own setting.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sd {

class AudioClip {
 public:
  static constexpr int kSampleRate = 44100;
  // Full scale of a stored sample: 1.0 is kept as 32767.
  static constexpr float kFullScale = 32767.0f;
  using Renderer = std::function<std::vector<float>()>;

  // A clip with its samples. loopEnd < 0 means the end of the clip; loop
  // points are clamped into the clip.
  AudioClip(std::string name, std::vector<float> samples, bool loopable = false, int loopStart = 0,
            int loopEnd = -1);
  // A lazy clip `frames` long; `render` makes the samples when first needed
  // (its output is cut or padded with silence to `frames`).
  AudioClip(std::string name, int frames, bool loopable, Renderer render, int loopStart = 0,
            int loopEnd = -1);
  // Waits for a render started by prepareAsync().
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int sampleRate() const { return kSampleRate; }
  // Length in frames (one sample per frame) and in seconds; known before a render.
  int frames() const { return frames_; }
  double length() const { return static_cast<double>(frames_) / kSampleRate; }
  bool loopable() const { return loopable_; }
  // Rendered on first need (a song), not made with its samples.
  bool lazy() const { return static_cast<bool>(renderer_); }
  int loopStart() const { return loopStart_; }
  int loopEnd() const { return loopEnd_; }

  // True once the samples exist (always true for clips made with samples).
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  // The samples as floats, rendering them first if needed (blocks until done).
  std::vector<float> samples() const;
  // The stored samples if ready, else nullptr; never blocks (the mixer's
  // accessor). Sample i is data()[i] / kFullScale.
  const int16_t* data() const { return ready() ? pcm_.data() : nullptr; }
  // Starts rendering on a worker thread, once; does nothing when ready.
  void prepareAsync() const;
  // Largest absolute sample (renders if needed).
  float peak() const;

 private:
  void render() const;
  // Renders if needed, once, on the calling thread.
  void ensureRendered() const;

  std::string name_;
  int frames_ = 0;
  bool loopable_ = false;
  int loopStart_ = 0, loopEnd_ = 0;
  Renderer renderer_;
  mutable std::vector<int16_t> pcm_;
  mutable std::atomic<bool> ready_{false};
  mutable std::once_flag once_;
  mutable std::mutex workerMutex_;
  mutable std::thread worker_;
};

}  // namespace sd
