/*
 * Mixes voices into stereo floats. The game starts and changes voices through handles, while mix()
 * reads them on SDL's audio thread; mutex_ guards the voices and the listener volume between the
 * two. With no device, update() moves the voices by the clock instead, so they still advance and
 * end. A stopped voice fades out as Releasing, becomes Ended, and then gives up its clip to
 * update() or to a play() that reuses its slot.
 */
#include "engine/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/assets.h"
#include "engine/engine.h"

namespace sd {

namespace {

// Full-scale gain change in 5 ms: fast enough to feel instant, slow enough not to click.
constexpr float kRamp = 1.0f / (0.005f * Mixer::kSampleRate);
constexpr float kKnee = 0.8f;

float softLimit(float x) {
  if (!std::isfinite(x)) return 0.0f;
  float a = std::fabs(x);
  if (a <= kKnee) return x;
  float y = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
  return std::copysign(y, x);
}

// The step is limited to the distance left, so a gain lands on its target without overshooting.
// For a target of 0 the last step gives exactly 0, which mixVoice() tests for to end a released
// voice.
float approach(float g, float target) {
  if (g == target) return g;
  return g + std::clamp(target - g, -kRamp, kRamp);
}

// Non-finite values are replaced before the clamp, which would let NaN through; an infinite volume
// thus becomes 0, not 1. Pitch is kept from going negative because move() only handles forward
// motion.
VoiceSettings sanitised(VoiceSettings s) {
  auto fin = [](float v, float dflt) { return std::isfinite(v) ? v : dflt; };
  s.volume = std::clamp(fin(s.volume, 0.0f), 0.0f, 1.0f);
  s.pitch = std::clamp(fin(s.pitch, 1.0f), 0.0f, 8.0f);
  s.pan = std::clamp(fin(s.pan, 0.0f), -1.0f, 1.0f);
  return s;
}

// The low half of a handle is the slot plus one, so that 0 can mean no voice. Slot 2 in generation
// 5 is (5 << 32) | 3.
uint32_t indexOf(VoiceId id) {
  return static_cast<uint32_t>(id & 0xffffffffu) - 1;
}
uint32_t generationOf(VoiceId id) {
  return static_cast<uint32_t>(id >> 32);
}

}  // namespace

Mixer::Mixer(Engine& engine) : Mixer(engine, !engine.headless()) {}

// The clock and the switch count are read now, so the first update() does not count time or scene
// changes from before the mixer existed.
Mixer::Mixer(Engine& engine, bool wantDevice)
    : engine_(&engine), lastRealTime_(engine.clock().realTime()), switchesSeen_(engine.scenes().switchCount()) {
  // The hook may outlive a mixer made outside the service table: it checks first.
  std::weak_ptr<bool> alive = alive_;
  engine.addFrameEndHook([this, alive] {
    if (alive.lock()) update();
  });
  if (wantDevice) openDevice();
}

Mixer::~Mixer() {
  // From here on the frame-end hook, which the engine still holds, does nothing.
  alive_.reset();
  if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A failure leaves device_ at 0, which is what makes update() drive the voices by the clock.
void Mixer::openDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logInfo(std::string("audio: no audio (") + SDL_GetError() + "), running muted");
    return;
  }
  ownsSubsystem_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = 1024;
  want.callback = &Mixer::callback;
  want.userdata = this;
  // No allowed changes: SDL converts to whatever the hardware takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    logInfo(std::string("audio: no audio device (") + SDL_GetError() + "), running muted");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
    return;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  logInfo(std::string("audio: playing through ") + (driver ? driver : "?"));
  // SDL opens a device paused; callback() starts running with this call.
  SDL_PauseAudioDevice(device_, 0);
}

void Mixer::callback(void* self, uint8_t* stream, int len) {
  // len is in bytes: 8192 bytes hold 1024 stereo float frames.
  static_cast<Mixer*>(self)->mix(reinterpret_cast<float*>(stream),
                                 len / static_cast<int>(sizeof(float) * kChannels));
}

// Call with mutex_ held. A slot used again has a new generation, and releasing or ended voices are
// not returned, so late calls on an old handle do nothing.
Mixer::Voice* Mixer::find(VoiceId id) {
  uint32_t i = indexOf(id);
  if (id == 0 || i >= voices_.size()) return nullptr;
  Voice& v = voices_[i];
  if (v.generation != generationOf(id)) return nullptr;
  return v.state == State::Playing || v.state == State::Paused ? &v : nullptr;
}

const Mixer::Voice* Mixer::find(VoiceId id) const {
  return const_cast<Mixer*>(this)->find(id);
}

void Mixer::targetGains(const Voice& v, float& l, float& r) const {
  if (v.state == State::Releasing || v.settings.mute) {
    l = r = 0;
    return;
  }
  float g = v.settings.volume * (v.settings.ignoreListenerVolume ? 1.0f : listenerVolume_);
  // Centre is full level on both sides, so a centred voice plays at its own peak.
  l = g * std::min(1.0f, 1.0f - v.settings.pan);
  // Panning only lowers the far side: volume 0.8 with pan 0.5 gives 0.4 on the left and 0.8 on the
  // right.
  r = g * std::min(1.0f, 1.0f + v.settings.pan);
}

// Returns false once a one-shot is past its last frame. A loop keeps its overshoot: in a loop of
// 100..300, position 750 becomes 100 + fmod(650, 200) = 150. Moving by 0 only checks and wraps the
// position, which mixVoice() needs before its first read because looping may have been switched
// since the last buffer.
bool Mixer::move(Voice& v, double clipFrames) {
  const AudioClip& c = *v.clip;
  v.pos += clipFrames;
  if (v.settings.loop) {
    double ls = c.loopStart(), le = c.loopEnd();
    if (v.pos >= le) v.pos = le > ls ? ls + std::fmod(v.pos - ls, le - ls) : ls;
    return true;
  }
  return v.pos < c.frames();
}

VoiceId Mixer::play(std::shared_ptr<AudioClip> clip, const VoiceSettings& settings) {
  if (!clip) return 0;
  // Without a device, update() needs only the clip's length, so the render is skipped.
  if (!clip->ready() && device_) clip->prepareAsync();
  std::shared_ptr<AudioClip> dropped;  // freed outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  size_t i = 0;
  // Releasing slots are passed over, as their fade still reads the old clip.
  while (i < voices_.size() && voices_[i].state != State::Free && voices_[i].state != State::Ended)
    ++i;
  if (i == voices_.size()) voices_.emplace_back();
  Voice& v = voices_[i];
  dropped = std::move(v.clip);
  // Makes handles to the slot's earlier voices stale; 0 is skipped on wrapping.
  v.generation = v.generation == 0xffffffffu ? 1 : v.generation + 1;
  v.clip = std::move(clip);
  v.settings = sanitised(settings);
  v.pos = 0;
  v.state = State::Playing;
  // Starts at the target gains, as a ramp up from 0 would soften the attack of a short sound.
  targetGains(v, v.gainL, v.gainR);
  return (static_cast<VoiceId>(v.generation) << 32) | static_cast<VoiceId>(i + 1);
}

void Mixer::stop(VoiceId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A paused voice is not mixed, so a fade would never finish; it ends directly.
  if (Voice* v = find(id)) v->state = v->state == State::Paused ? State::Ended : State::Releasing;
}

void Mixer::stopAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Voice& v : voices_) {
    if (v.state == State::Playing) v.state = State::Releasing;
    if (v.state == State::Paused) v.state = State::Ended;
  }
}

void Mixer::setSettings(VoiceId id, const VoiceSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* v = find(id)) v->settings = sanitised(settings);
}

void Mixer::setPaused(VoiceId id, bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* v = find(id)) v->state = paused ? State::Paused : State::Playing;
}

bool Mixer::isPlaying(VoiceId id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Voice* v = find(id);
  return v && v->state == State::Playing;
}

bool Mixer::isPaused(VoiceId id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Voice* v = find(id);
  return v && v->state == State::Paused;
}

double Mixer::time(VoiceId id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Voice* v = find(id);
  return v ? v->pos / v->clip->sampleRate() : 0.0;
}

int Mixer::voiceCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) {
    return v.state == State::Playing || v.state == State::Paused;
  }));
}

float Mixer::listenerVolume() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listenerVolume_;
}

void Mixer::setListenerVolume(float v) {
  std::lock_guard<std::mutex> lock(mutex_);
  listenerVolume_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

void Mixer::mixVoice(Voice& v, float* out, int frames) {
  const AudioClip& c = *v.clip;
  const int16_t* s = c.data();
  if (!s) {  // a lazy clip still rendering: wait at the start, unheard
    if (v.state == State::Releasing) v.state = State::Ended;
    return;
  }
  if (!move(v, 0)) {
    v.state = State::Ended;
    return;
  }
  const int n = c.frames();
  // Clip frames per output frame; a fraction such as 1.5 makes the reads fall between samples.
  const double step = v.settings.pitch * c.sampleRate() / kSampleRate;
  float tl, tr;
  targetGains(v, tl, tr);
  for (int i = 0; i < frames; ++i) {
    v.gainL = approach(v.gainL, tl);
    v.gainR = approach(v.gainR, tr);
    if (v.state == State::Releasing && v.gainL == 0 && v.gainR == 0) {
      v.state = State::Ended;
      return;
    }
    // Interpolates linearly: position 10.25 takes three quarters of sample 10 and one quarter of
    // sample 11. At the loop end the neighbour is the loop's first sample, so the seam stays
    // continuous; past the end of the clip it is silence.
    int i0 = static_cast<int>(v.pos);
    float f = static_cast<float>(v.pos - i0);
    int i1 = i0 + 1;
    if (v.settings.loop && i1 >= c.loopEnd()) i1 = c.loopStart();
    const float a = s[i0], b = i1 < n ? s[i1] : 0.0f;
    const float x = (a + (b - a) * f) * (1.0f / AudioClip::kFullScale);
    out[2 * i] += x * v.gainL;
    out[2 * i + 1] += x * v.gainR;
    if (!move(v, step)) {
      v.state = State::Ended;
      return;
    }
  }
}

void Mixer::mix(float* out, int frames) {
  std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
  std::lock_guard<std::mutex> lock(mutex_);
  for (Voice& v : voices_)
    if (v.state == State::Playing || v.state == State::Releasing) mixVoice(v, out, frames);
  // Limits the sum, not the single voices, so it has to follow the loop over them.
  for (int i = 0; i < frames * kChannels; ++i) out[i] = softLimit(out[i]);
}

void Mixer::advance(double seconds) {
  // Written as a negation so that NaN is refused too.
  if (!(seconds > 0)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (Voice& v : voices_) {
    if (v.state == State::Releasing) v.state = State::Ended;  // nothing to fade when silent
    if (v.state != State::Playing) continue;
    // 0.2 s of a 44100 Hz clip at pitch 2 is 17640 frames; move() copes with a jump over several
    // loop passes.
    double clipFrames = seconds * v.clip->sampleRate() * v.settings.pitch;
    if (!move(v, clipFrames)) v.state = State::Ended;
  }
}

void Mixer::update() {
  double now = engine_->clock().realTime();
  double dt = now - lastRealTime_;
  lastRealTime_ = now;
  if (!device_) advance(dt);
  {
    std::vector<std::shared_ptr<AudioClip>> dropped;  // freed outside the lock
    // Locked after dropped is declared, so it is unlocked before the clips are freed. Freeing a
    // lazy clip may wait for its worker, and the audio thread must not be held up by that.
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_)
      if (v.state == State::Ended) {
        dropped.push_back(std::move(v.clip));
        v.state = State::Free;
      }
  }
  // A second after a scene change (the last scene's voices have faded out by
  // then), the songs nothing plays or holds any more go: a song is over a
  // megabyte, and one played again is rendered again (tens of milliseconds, on a
  // worker thread).
  const uint64_t switches = engine_->scenes().switchCount();
  if (switches != switchesSeen_) {
    switchesSeen_ = switches;
    // Another scene change before the sweep starts the wait again.
    songSweepAt_ = now + kSongSweepDelay;
  }
  if (songSweepAt_ >= 0 && now >= songSweepAt_) {
    songSweepAt_ = -1;
    // Clips made with their samples stay cached. A song still held by a voice or a scene field has
    // a use count above 1 and is kept as well.
    engine_->service<Assets>().dropUnused<AudioClip>([](const AudioClip& c) { return c.lazy(); });
  }
}

float AudioListener::volume() {
  return engine().service<Mixer>().listenerVolume();
}
// Voices already playing ramp to the new level, since mixVoice() works out its target gains afresh
// for each buffer.
void AudioListener::setVolume(float v) {
  engine().service<Mixer>().setListenerVolume(v);
}

}  // namespace sd
