/*
 * Turns float samples into the 16-bit ones the mixer reads, in the constructor or on first need.
 * Lazy renders go through one once_flag, so a blocking caller and the worker thread share a single
 * render. ready_ is stored with release order after pcm_ is filled, which lets data() hand the
 * samples to another thread without a lock.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sd {

namespace {
std::vector<int16_t> toPcm(const std::vector<float>& samples) {
  std::vector<int16_t> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // Non-finite samples become silence first, since std::clamp lets NaN through and lround gives
    // no usable result for it. 2.0 is stored as 32767, and -0.5 gives -16383.5, rounded away from
    // zero to -16384.
    const float x = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    out[i] = static_cast<int16_t>(std::lround(x * AudioClip::kFullScale));
  }
  return out;
}

// In a clip of 100 frames, (20, -1) becomes 20..100; (150, 50) first becomes the empty 50..50 and
// so ends as 0..100.
void clampLoop(int frames, int& start, int& end) {
  if (end < 0 || end > frames) end = frames;
  start = std::clamp(start, 0, end);
  if (start == end) {  // an empty loop range would spin forever: loop the whole clip
    start = 0;
    end = frames;
  }
}
}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, bool loopable, int loopStart,
                     int loopEnd)
    : name_(std::move(name)),
      frames_(static_cast<int>(samples.size())),
      loopable_(loopable),
      loopStart_(loopStart),
      loopEnd_(loopEnd),
      pcm_(toPcm(samples)) {
  clampLoop(frames_, loopStart_, loopEnd_);
  ready_.store(true, std::memory_order_release);
  // Uses up the flag, so ensureRendered() cannot call render(), which without a renderer_ would
  // overwrite the samples with silence.
  std::call_once(once_, [] {});
}

AudioClip::AudioClip(std::string name, int frames, bool loopable, Renderer render, int loopStart,
                     int loopEnd)
    : name_(std::move(name)),
      frames_(std::max(frames, 0)),
      loopable_(loopable),
      loopStart_(loopStart),
      loopEnd_(loopEnd),
      renderer_(std::move(render)) {
  clampLoop(frames_, loopStart_, loopEnd_);
}

AudioClip::~AudioClip() {
  std::lock_guard<std::mutex> lock(workerMutex_);
  // The worker uses this object's members, so it has to finish before they go.
  if (worker_.joinable()) worker_.join();
}

void AudioClip::render() const {
  std::vector<float> s = renderer_ ? renderer_() : std::vector<float>();
  s.resize(static_cast<size_t>(frames_), 0.0f);
  pcm_ = toPcm(s);
  ready_.store(true, std::memory_order_release);
}

void AudioClip::ensureRendered() const {
  std::call_once(once_, [this] { render(); });
}

std::vector<float> AudioClip::samples() const {
  ensureRendered();
  std::vector<float> out(pcm_.size());
  for (size_t i = 0; i < pcm_.size(); ++i) out[i] = pcm_[i] / kFullScale;
  return out;
}

void AudioClip::prepareAsync() const {
  if (ready()) return;
  std::lock_guard<std::mutex> lock(workerMutex_);
  if (worker_.joinable()) return;  // already started (at most one worker per clip)
  worker_ = std::thread([this] { ensureRendered(); });
}

float AudioClip::peak() const {
  ensureRendered();
  int p = 0;
  for (int16_t x : pcm_) p = std::max(p, std::abs(static_cast<int>(x)));
  return static_cast<float>(p) / kFullScale;
}

}  // namespace sd
