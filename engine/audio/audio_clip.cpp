#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

namespace sd {

namespace {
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
      samples_(std::move(samples)) {
  clampLoop(frames_, loopStart_, loopEnd_);
  ready_.store(true, std::memory_order_release);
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
  if (worker_.joinable()) worker_.join();
}

void AudioClip::render() const {
  std::vector<float> s = renderer_ ? renderer_() : std::vector<float>();
  s.resize(static_cast<size_t>(frames_), 0.0f);
  samples_ = std::move(s);
  ready_.store(true, std::memory_order_release);
}

const std::vector<float>& AudioClip::samples() const {
  std::call_once(once_, [this] { render(); });
  return samples_;
}

void AudioClip::prepareAsync() const {
  if (ready()) return;
  std::lock_guard<std::mutex> lock(workerMutex_);
  if (worker_.joinable()) return;  // already started (at most one worker per clip)
  worker_ = std::thread([this] { samples(); });
}

float AudioClip::peak() const {
  float p = 0;
  for (float x : samples()) p = std::max(p, std::fabs(x));
  return p;
}

}  // namespace sd
