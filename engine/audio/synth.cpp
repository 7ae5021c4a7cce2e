/*
 * Turns arithmetic into audio clips: oscillators, seeded noise and filters are shaped by
 * envelopes, layered and balanced by loudness. A name goes through findRecipe() to makeClip(),
 * which runs the recipe's render function for its frame count and scales the result to the
 * recipe's peak, so generators need not care about absolute level. One-shots end in fadeEnds(),
 * while loops go through periodic() and addWrapped() so that their end runs into their start. The
 * songs are rendered lazily from the patterns in kSongs; the other clips are rendered as soon as
 * they are made. Generators create their own noise, oscillators and filters, so no state passes
 * from one clip to the next and each renders the same every time. A static initialiser hooks
 * makeClip() into Assets.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/assets.h"

namespace sd::synth {

namespace {

// A double on purpose, so that expressions such as 185 / kRate divide in floating point.
constexpr double kRate = AudioClip::kSampleRate;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// Rounds to the nearest frame: 0.4 s is 17640 frames, and 0.0005 s (22.05) is 22.
int frames(double seconds) {
  return static_cast<int>(std::lround(seconds * kRate));
}
double timeOf(int i) {
  return i / kRate;
}
// Note 69 is 440 Hz and 12 semitones double it, so note 72 gives about 523.25 Hz.
float midiHz(double note) {
  return static_cast<float>(440.0 * std::pow(2.0, (note - 69.0) / 12.0));
}

// --- building blocks ----------------------------------------------------------

// Seeded white noise in [-1, 1): the same clip on every run.
struct Noise {
  uint32_t s;
  // The state must not be zero: the shifts and xors in bits() would then return zero for ever.
  explicit Noise(uint32_t seed) : s(seed ? seed : 1u) {}
  uint32_t bits() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Keeps the top 24 bits, which a float holds exactly. 0 maps to -1 and 16777215 to just under 1.
  float operator()() { return static_cast<float>(bits() >> 8) * (2.0f / 16777216.0f) - 1.0f; }
  // The result is 0..n-1, so n must be positive.
  int below(int n) { return static_cast<int>(bits() % static_cast<uint32_t>(n)); }
  // Maps the noise value from [-1, 1) back to 0..1 before scaling. Each draw advances the shared
  // state, so adding or reordering draws changes everything drawn later from the same Noise.
  float uniform(float lo, float hi) { return lo + (hi - lo) * (0.5f * ((*this)() + 1.0f)); }
};

// State-variable filter (trapezoidal, stable under fast cutoff sweeps).
struct Svf {
  // ic1 and ic2 are the filter's memory; the rest are coefficients written by set(). A
  // default-built filter has zero coefficients and passes its input straight to hp, so call set()
  // before the first run().
  float ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
  struct Out {
    float lp, bp, hp;  // bp has unity gain at the centre
  };
  Svf() = default;
  Svf(double fc, double q) { set(fc, q); }
  // Replaces only the coefficients and leaves the memory alone, which is why a cutoff can be swept
  // on each sample without a jump. q must not be zero.
  void set(double fc, double q) {
    // The cutoff is capped at 0.45 of the sample rate (19845 Hz), because the tangent grows
    // without bound towards half the rate.
    double g = std::tan(kPi * std::min(fc, 0.45 * kRate) / kRate);
    k = static_cast<float>(1.0 / q);
    a1 = static_cast<float>(1.0 / (1.0 + g * (g + k)));
    a2 = static_cast<float>(g * a1);
    a3 = static_cast<float>(g * a2);
  }
  Out run(float x) {
    float v3 = x - ic2;
    float v1 = a1 * ic1 + a2 * v3;
    float v2 = ic2 + a2 * ic1 + a3 * v3;
    // The trapezoidal update: the new memory is twice the midpoint value less the old memory. Both
    // lines need the old values, so they come after v1 and v2 are worked out.
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    // The high-pass is what the other two leave over, so lp + bp + hp gives back x.
    return {v2, k * v1, x - k * v1 - v2};
  }
};

struct OnePole {
  // y is the last output, carried between samples. a is the share of the gap to the input closed
  // by each sample: about 0.30 for a 2500 Hz cutoff.
  float a, y = 0;
  explicit OnePole(double fc) : a(static_cast<float>(1.0 - std::exp(-kTwoPi * fc / kRate))) {}
  float run(float x) { return y += a * (x - y); }
};

// Band-limited step correction, so pulse and saw waves do not alias harshly.
float blep(float t, float dt) {
  // t is the phase since the jump and dt the phase moved per sample. In the first sample after the
  // jump the correction climbs from -1 to 0; in the last one before it, from 0 to 1. With dt of 0
  // neither branch is taken, so nothing divides by zero.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}
// The wave jumps up at phase 0 and down at phase `duty`, so one correction is added and the other
// subtracted.
float pulse(float ph, float dt, float duty) {
  float v = ph < duty ? 1.0f : -1.0f;
  v += blep(ph, dt);
  // Phase since the falling edge, wrapped into one cycle: phase 0.1 with duty 0.3 gives -0.2,
  // which becomes 0.8.
  float t2 = ph - duty;
  if (t2 < 0) t2 += 1;
  return v - blep(t2, dt);
}
// The ramp drops from 1 to -1 at the wrap, a downward jump, hence the minus sign on the
// correction.
float saw(float ph, float dt) {
  return 2 * ph - 1 - blep(ph, dt);
}
// Runs from 1 at phase 0 to -1 at phase 0.5 and back. It has corners but no jumps, so it takes no
// step correction.
float tri(float ph) {
  return 4 * std::fabs(ph - 0.5f) - 1;
}

// A phase accumulator in cycles.
struct Osc {
  double ph = 0;
  float dt = 0;
  // Returns the phase before advancing, so a new oscillator starts at 0. It also sets dt, which
  // pulse() and saw() need: call step() in its own statement before reading dt, as the order of
  // function arguments is not fixed.
  float step(double hz) {
    dt = static_cast<float>(hz / kRate);
    float p = static_cast<float>(ph);
    ph += dt;
    ph -= std::floor(ph);
    return p;
  }
};

// tau is the time in seconds to fall to about 0.37 of the start.
float decay(double t, double tau) {
  return static_cast<float>(std::exp(-t / tau));
}
// Linear attack, then 1.
float attack(double t, double a) {
  return t >= a ? 1.0f : static_cast<float>(t / a);
}

// Ramps the first and last samples so a one-shot starts and ends at zero.
void fadeEnds(std::vector<float>& b, double in, double out) {
  int n = static_cast<int>(b.size());
  // Both ramps are capped at the buffer's length, so a very short buffer stays in bounds; the
  // ramps then overlap and multiply. A length of 0 leaves that end untouched.
  int fi = std::min(frames(in), n), fo = std::min(frames(out), n);
  for (int i = 0; i < fi; ++i) b[i] *= static_cast<float>(i) / fi;
  for (int i = 0; i < fo; ++i) b[n - 1 - i] *= static_cast<float>(i) / fo;
}

float rms(const std::vector<float>& b) {
  double s = 0;
  for (float x : b) s += double(x) * x;
  // An empty buffer gives 0 instead of dividing by its zero size.
  return b.empty() ? 0.0f : static_cast<float>(std::sqrt(s / b.size()));
}
// Scales a layer to a loudness, so layers mix by intent rather than by accident.
void scaleRms(std::vector<float>& b, float target) {
  float r = rms(b);
  // A silent layer has no loudness to scale and is left as it is.
  if (r > 0)
    for (float& x : b) x *= target / r;
}
void addInto(std::vector<float>& dst, const std::vector<float>& src, float gain = 1.0f) {
  // Stops at the shorter of the two buffers; dst never grows.
  for (size_t i = 0; i < dst.size() && i < src.size(); ++i) dst[i] += gain * src[i];
}
// Adds `src` at `at`, wrapping past the end (for loops: tails continue at the start).
void addWrapped(std::vector<float>& dst, const std::vector<float>& src, int at, float gain) {
  int n = static_cast<int>(dst.size());
  // With 1000 frames and `at` 990, sample 15 lands on frame 5. The remainder also copes with a src
  // longer than dst, but `at` must not be negative and dst must not be empty.
  for (size_t j = 0; j < src.size(); ++j) dst[(at + static_cast<int>(j)) % n] += gain * src[j];
}

// Runs a stateful per-sample process over a loop twice and keeps the second
// pass, so the filter state at the end matches the start: no click at the seam.
template <class F>
void periodic(std::vector<float>& b, F&& process) {
  // The second pass must read the original input, not the first pass's output, so the input is
  // copied. The index restarts at 0 on each pass: anything `process` derives from it must complete
  // whole cycles in n frames, while its filter must live outside the callback to carry over.
  std::vector<float> in = b;
  int n = static_cast<int>(b.size());
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n; ++i) {
      float y = process(in[i], i);
      if (pass == 1) b[i] = y;
    }
}

std::vector<float> noiseLayer(int n, uint32_t seed) {
  Noise rnd(seed);
  std::vector<float> b(n);
  for (float& x : b) x = rnd();
  return b;
}

// A short inharmonic bell (chimes).
float bell(double t, double f) {
  // Callers may pass the time since a later note's start; before it the bell is silent.
  if (t < 0) return 0;
  // The partials sit at 1, 2.76 and 5.4 times f, and the higher ones die sooner, leaving a purer
  // tone as the bell rings out.
  return attack(t, 0.002) *
         static_cast<float>(std::exp(-t / 0.25) * std::sin(kTwoPi * f * t) +
                            0.35 * std::exp(-t / 0.12) * std::sin(kTwoPi * 2.76 * f * t) +
                            0.15 * std::exp(-t / 0.06) * std::sin(kTwoPi * 5.4 * f * t));
}

// --- one-shots ------------------------------------------------------------------

std::vector<float> beepAt(int n, double hz, double release) {
  std::vector<float> b(n);
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    // The sum can pass 1; makeClip() scales the finished clip to its recipe's peak.
    b[i] = static_cast<float>(std::sin(kTwoPi * hz * t) + 0.15 * std::sin(kTwoPi * 2 * hz * t));
  }
  fadeEnds(b, 0.003, release);
  return b;
}
std::vector<float> beep(int n) {
  return beepAt(n, 880, 0.03);
}
std::vector<float> beepGo(int n) {
  return beepAt(n, 1320, 0.08);
}

std::vector<float> clickAt(int n, double hz, double drop, double tau, uint32_t seed) {
  Noise rnd(seed);
  Svf hp(3000, 0.7);
  std::vector<float> b(n);
  double ph = 0;
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    // The pitch changes over time, so phase is summed step by step instead of computed as hz * t.
    // With hz 1800 and drop 0.2 it slides down to 1440 Hz at the end.
    ph += hz * (1 - drop * t / timeOf(n)) / kRate;
    // A decaying tone carries the pitch, and a 2 ms burst of high-passed noise gives the initial
    // tick.
    b[i] = decay(t, tau) * static_cast<float>(std::sin(kTwoPi * ph)) +
           0.5f * decay(t, 0.002) * hp.run(rnd()).hp;
  }
  fadeEnds(b, 0.0005, 0.005);
  return b;
}
std::vector<float> click(int n) {
  return clickAt(n, 1800, 0.2, 0.008, 11);
}
std::vector<float> backClick(int n) {
  return clickAt(n, 1100, 0.25, 0.010, 12);
}

std::vector<float> doorOpen(int n) {
  Noise rnd(21);
  Svf latchF(2500, 2), creakF(1000, 3);
  Osc o;
  std::vector<float> latch(n), creak(n);
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    latch[i] = decay(t, 0.006) * latchF.run(rnd()).bp;
    // A 120 Hz creak wavering by 40 Hz seven times a second, with noise on the pitch for
    // roughness. It draws from the same Noise as the latch, so the order of the draws matters.
    double hz = 120 + 40 * std::sin(kTwoPi * 7 * t) + 15 * rnd();
    float ph = o.step(hz);
    // The creak is silent for 0.08 s, then swells and fades over 0.47 s. The cap at 1 holds the
    // half sine at its end, so it does not go negative after 0.55 s.
    double w = t < 0.08 ? 0.0 : std::sin(kPi * std::min(1.0, (t - 0.08) / 0.47));
    creak[i] = static_cast<float>(w) * creakF.run(saw(ph, o.dt)).bp;
  }
  // Each layer is set to its own loudness before summing, so changing a filter or decay above does
  // not upset the balance.
  scaleRms(latch, 0.08f);
  scaleRms(creak, 0.10f);
  addInto(latch, creak);
  fadeEnds(latch, 0.0005, 0.02);
  return latch;
}

std::vector<float> doorClose(int n) {
  Noise rnd(22);
  Svf thudF(400, 0.7), latchF(3000, 2);
  std::vector<float> thump(n), body(n), latch(n);
  double ph = 0;
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    // The thump falls from 100 Hz towards 45 Hz.
    ph += (45 + 55 * std::exp(-t / 0.06)) / kRate;
    thump[i] = decay(t, 0.07) * static_cast<float>(std::sin(kTwoPi * ph));
    body[i] = decay(t, 0.035) * thudF.run(rnd()).lp;
    // The latch catches 35 ms after the thump. Until then its filter does not run and takes no
    // noise.
    double tl = t - 0.035;
    latch[i] = tl < 0 ? 0.0f : decay(tl, 0.004) * latchF.run(rnd()).bp;
  }
  scaleRms(thump, 0.12f);
  scaleRms(body, 0.05f);
  scaleRms(latch, 0.03f);
  addInto(thump, body);
  addInto(thump, latch);
  fadeEnds(thump, 0.001, 0.03);
  return thump;
}

std::vector<float> splash(int n) {
  Noise rnd(31);
  Svf f;
  std::vector<float> b(n), bubbles(n, 0.0f);
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    // The cutoff falls from 4000 Hz towards 600 Hz, so the splash starts bright and turns dull.
    // set() runs before the first run(), as f is default-built.
    f.set(600 + 3400 * std::exp(-t / 0.15), 0.7);
    b[i] = attack(t, 0.008) * decay(t, 0.22) * f.run(rnd()).lp;
  }
  for (int k = 0; k < 6; ++k) {
    // Six bubbles of 25 ms start at random between 0.15 and 0.6 s. The loop below also stops at n,
    // so a bubble cannot write past the clip.
    int at = frames(rnd.uniform(0.15f, 0.6f));
    int len = frames(0.025);
    for (int j = 0; j < len && at + j < n; ++j) {
      double t = timeOf(j);
      double hz = 500 + 800 * t / 0.025;
      bubbles[at + j] += static_cast<float>(std::sin(kPi * j / len) * std::sin(kTwoPi * hz * t));
    }
  }
  scaleRms(b, 0.12f);
  scaleRms(bubbles, 0.03f);
  addInto(b, bubbles);
  fadeEnds(b, 0.001, 0.1);
  return b;
}

std::vector<float> explosion(int n) {
  Noise rnd(41);
  Svf f1, f2, crackleF(5000, 1.5);
  std::vector<float> roar(n), sub(n), crackle(n);
  double ph = 0;
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    // Sweeps from 1650 Hz down towards 150 Hz. The noise passes two filters at this same cutoff,
    // which cuts the highs more steeply than one would.
    double fc = 150 + 1500 * std::exp(-t / 0.2);
    f1.set(fc, 0.7);
    f2.set(fc, 0.7);
    roar[i] = attack(t, 0.004) * decay(t, 0.45) * f2.run(f1.run(rnd()).lp).lp;
    ph += (32 + 38 * std::exp(-t / 0.4)) / kRate;
    sub[i] = attack(t, 0.004) * decay(t, 0.35) * static_cast<float>(std::sin(kTwoPi * ph));
    // One frame in 400 on average sparks, about 110 a second, during the first 0.6 s. Later frames
    // feed zeros, so the crackle filter rings out.
    float spark = (t < 0.6 && rnd.below(400) == 0) ? rnd() : 0.0f;
    crackle[i] = decay(t, 0.25) * crackleF.run(spark).bp;
  }
  scaleRms(roar, 0.15f);
  scaleRms(sub, 0.12f);
  scaleRms(crackle, 0.01f);
  addInto(roar, sub);
  addInto(roar, crackle);
  fadeEnds(roar, 0.001, 0.2);
  return roar;
}

std::vector<float> chimeStar(int n) {
  std::vector<float> b(n);
  const double notes[] = {1318.5, 1568.0, 2093.0};
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    // The notes enter 70 ms apart; bell() returns 0 for those not yet started.
    for (int k = 0; k < 3; ++k) b[i] += bell(t - 0.07 * k, notes[k]);
  }
  // No fade-in is needed: bell() already attacks from zero.
  fadeEnds(b, 0.0, 0.05);
  return b;
}

std::vector<float> chimeHeart(int n) {
  std::vector<float> b(n);
  const double notes[] = {523.25, 783.99, 1046.5};
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    for (int k = 0; k < 3; ++k) {
      // Notes enter 120 ms apart and ring over each other.
      double tk = t - 0.12 * k;
      if (tk < 0) continue;
      double f = notes[k];
      b[i] += attack(tk, 0.005) * decay(tk, 0.18) *
              static_cast<float>(std::sin(kTwoPi * f * tk) + 0.2 * std::sin(kTwoPi * 2 * f * tk));
    }
  }
  fadeEnds(b, 0.0, 0.05);
  return b;
}

std::vector<float> chimeNitro(int n) {
  Osc o;
  OnePole lp(3500);
  std::vector<float> b(n);
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    // Two octaves every 0.35 s: 400 Hz at the start, 1600 Hz at 0.35 s and about 2900 Hz at the
    // end of the 0.5 s clip.
    float ph = o.step(400 * std::pow(4.0, t / 0.35));
    float trem = 0.7f + 0.3f * static_cast<float>(std::sin(kTwoPi * 30 * t));
    b[i] = trem * lp.run(pulse(ph, o.dt, 0.3f));
  }
  fadeEnds(b, 0.005, 0.15);
  return b;
}

// Square-ish notes, each with its own start and decay.
struct ToneNote {
  double at, hz, tau;
};
std::vector<float> squareNotes(int n, const std::vector<ToneNote>& notes, float duty,
                               double cutoff) {
  std::vector<float> b(n, 0.0f);
  for (const ToneNote& nt : notes) {
    Osc o;
    // A note sounds from its start to the end of the buffer, shaped only by its decay, so earlier
    // notes ring under later ones.
    for (int i = frames(nt.at); i < n; ++i) {
      double t = timeOf(i) - nt.at;
      float ph = o.step(nt.hz);
      b[i] += attack(t, 0.003) * decay(t, nt.tau) * pulse(ph, o.dt, duty);
    }
  }
  // One filter over the sum: its memory must not restart between notes.
  OnePole lp(cutoff);
  for (float& x : b) x = lp.run(x);
  return b;
}

std::vector<float> checkpoint(int n) {
  auto b = squareNotes(n, {{0.0, 987.77, 0.06}, {0.1, 1318.5, 0.2}}, 0.5f, 3000);
  fadeEnds(b, 0.0, 0.05);
  return b;
}

std::vector<float> coins(int n) {
  std::vector<float> b(n, 0.0f);
  // One oscillator plays both notes, so the phase runs on through the pitch change. The envelope
  // is 1 on both sides of 0.07 s, so the level does not jump either.
  Osc o;
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    bool second = t >= 0.07;
    float ph = o.step(second ? 1318.5 : 987.77);
    float env = second ? decay(t - 0.07, 0.12) : 1.0f;
    b[i] = env * pulse(ph, o.dt, 0.5f);
  }
  OnePole lp(5000);
  for (float& x : b) x = lp.run(x);
  fadeEnds(b, 0.002, 0.05);
  return b;
}

std::vector<float> die(int n) {
  Osc o;
  OnePole lp(2500);
  std::vector<float> b(n);
  double len = timeOf(n);
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    // Falls two octaves over the whole clip, from 520 to 130 Hz, with a 3% wobble seven times a
    // second.
    double hz = 520 * std::pow(0.25, t / len) * (1 + 0.03 * std::sin(kTwoPi * 7 * t));
    float ph = o.step(hz);
    b[i] = lp.run(pulse(ph, o.dt, 0.25f));
  }
  fadeEnds(b, 0.005, 0.3);
  return b;
}

std::vector<float> fanfare(int n) {
  std::vector<float> b(n, 0.0f);
  struct N {
    double at, len, midi;
  };
  // Three short rising notes, then a four-note chord from 0.45 s to the clip's end at 2 s.
  const N notes[] = {{0.0, 0.14, 72},  {0.15, 0.14, 76}, {0.30, 0.14, 79}, {0.45, 1.55, 72},
                     {0.45, 1.55, 76}, {0.45, 1.55, 79}, {0.45, 1.55, 84}};
  for (const N& nt : notes) {
    Osc o;
    double hz = midiHz(nt.midi);
    int from = frames(nt.at), to = std::min(n, frames(nt.at + nt.len));
    for (int i = from; i < to; ++i) {
      double t = timeOf(i) - nt.at;
      // Vibrato waits 0.35 s, so only the held chord gets it.
      double vib = t > 0.35 ? 1 + 0.006 * std::sin(kTwoPi * 5 * t) : 1.0;
      float ph = o.step(hz * vib);
      // The release takes the last 30% of the note, at most 0.5 s: 0.042 s for the short notes and
      // 0.465 s for the chord. The max() below guards against rounding that puts a frame just past
      // the note's end.
      double rel = std::min(1.0, (nt.len - t) / std::min(0.5, nt.len * 0.3));
      float env = attack(t, 0.02) * static_cast<float>(std::max(0.0, rel));
      b[i] += env * (0.6f * pulse(ph, o.dt, 0.5f) + 0.4f * saw(ph, o.dt));
    }
  }
  OnePole lp(2500);
  for (float& x : b) x = lp.run(x);
  fadeEnds(b, 0.0, 0.05);
  return b;
}

// --- loops (every frequency a whole number of cycles per loop) ----------------

std::vector<float> engineNote(int n) {
  // 0.4 s: 90 Hz and its harmonics, firing pulse at 45 Hz; all whole cycles.
  const double f0 = 90;
  std::vector<float> tone(n), grit = noiseLayer(n, 51);
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    double x = 0;
    // Fourteen harmonics weaken as 1/k, the even ones further by 0.6. The k * k phase offset keeps
    // their peaks from lining up into one spike.
    for (int k = 1; k <= 14; ++k)
      x += (k % 2 ? 1.0 : 0.6) / k * std::sin(kTwoPi * k * f0 * t + 0.7 * k * k);
    tone[i] = static_cast<float>(x * (0.75 + 0.25 * std::sin(kTwoPi * 45 * t)));
  }
  Svf gf(300, 1.2);
  periodic(grit, [&](float x, int i) {
    return gf.run(x).bp * (0.5f + 0.5f * static_cast<float>(std::sin(kTwoPi * f0 * timeOf(i))));
  });
  scaleRms(tone, 0.2f);
  scaleRms(grit, 0.04f);
  addInto(tone, grit);
  OnePole lp(1800);
  // The low-pass has memory too, so it also runs over the loop twice.
  periodic(tone, [&](float x, int) { return lp.run(x); });
  return tone;
}

std::vector<float> squeal(int n) {
  // 1 s: a 2200 Hz tone wobbling 6 times a second over a narrow band of noise.
  std::vector<float> tone(n), band = noiseLayer(n, 61);
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    // The cosine term in the phase makes the pitch swing 40 Hz either side of 2200 Hz, since
    // frequency is the slope of the phase. All its rates are whole numbers of cycles in 1 s.
    double ph = kTwoPi * 2200 * t - (40.0 / 6.0) * std::cos(kTwoPi * 6 * t);
    double amp = 0.8 + 0.2 * std::sin(kTwoPi * 3 * t);
    tone[i] = static_cast<float>(amp * (std::sin(ph) + 0.25 * std::sin(2 * ph)));
  }
  Svf bf(2600, 6);
  periodic(band, [&](float x, int) { return bf.run(x).bp; });
  scaleRms(tone, 0.1f);
  scaleRms(band, 0.1f);
  addInto(tone, band);
  return tone;
}

std::vector<float> nitroBurst(int n) {
  // 1 s: noise through a band sweeping twice a second, over a low rumble.
  std::vector<float> air = noiseLayer(n, 71), rumble = noiseLayer(n, 72);
  Svf af, rf(200, 0.7);
  periodic(air, [&](float x, int i) {
    double t = timeOf(i);
    // The band moves between 400 and 1400 Hz. Its two sweeps fit the 1 s loop exactly, so the
    // coefficients match at the seam as well as the filter's memory.
    af.set(900 + 500 * std::sin(kTwoPi * 2 * t), 1.5);
    return af.run(x).bp * (0.8f + 0.2f * static_cast<float>(std::sin(kTwoPi * 8 * t)));
  });
  periodic(rumble, [&](float x, int) { return rf.run(x).lp; });
  scaleRms(air, 0.12f);
  scaleRms(rumble, 0.06f);
  addInto(air, rumble);
  return air;
}

std::vector<float> waterAmbient(int n) {
  // 4 s: a low wash and a brighter lapping layer with slow swells, plus bubbles.
  std::vector<float> wash = noiseLayer(n, 81), lap = noiseLayer(n, 82), bubbles(n, 0.0f);
  Svf wf(400, 0.7), lf(1200, 2);
  periodic(wash, [&](float x, int i) {
    return wf.run(x).lp * (0.7f + 0.3f * static_cast<float>(std::sin(kTwoPi * 0.5 * timeOf(i))));
  });
  periodic(lap, [&](float x, int i) {
    // Three whole swells in 4 s, against two for the wash. The offset of 1 radian starts them at
    // different points.
    double s = std::sin(kTwoPi * 0.75 * timeOf(i) + 1);
    return lf.run(x).bp * static_cast<float>(0.6 + 0.4 * s);
  });
  Noise rnd(83);
  for (int k = 0; k < 10; ++k) {
    // A bubble may start in the last 40 ms; addWrapped() then carries its tail to the loop's
    // start.
    int at = rnd.below(n), len = frames(0.04);
    std::vector<float> blip(len);
    for (int j = 0; j < len; ++j) {
      double t = timeOf(j);
      // The phase 400t + 7500t² rises in pitch from 400 to 1000 Hz over the 40 ms, under a
      // half-sine envelope.
      blip[j] = static_cast<float>(std::sin(kPi * j / len) *
                                   std::sin(kTwoPi * (400 * t + 0.5 * 15000 * t * t)));
    }
    addWrapped(bubbles, blip, at, 1.0f);
  }
  scaleRms(wash, 0.1f);
  scaleRms(lap, 0.04f);
  scaleRms(bubbles, 0.015f);
  addInto(wash, lap);
  addInto(wash, bubbles);
  return wash;
}

// --- music ----------------------------------------------------------------------

// A loop of bars of 16 steps (sixteenth notes). Pattern strings have one
// character a step. Bass: R root, O octave up, F fifth, '.' hold, '-' rest.
// Lead rhythm: 'x' a note, '.' hold, '-' rest. Drums: 'x' a hit.
struct Song {
  int bpm;
  int bars;
  int key;  // MIDI note of the tonic, lead octave
  bool minor;
  // Indexed by bar, so `bars` must not exceed 8. A shorter song leaves the later entries unused.
  std::array<int, 8> chords;  // scale degree of each bar's chord root
  // Each pattern is read at steps 0 to 15 without a length check, so it needs at least 16
  // characters.
  const char* bass;
  const char* kick;
  const char* snare;
  const char* snareFill;  // the last bar's snare
  const char* hat;
  const char* rhythmA;  // lead rhythm, first bar of each phrase
  const char* rhythmB;  // second bar
  // Phrases use seed, seed + 1 and seed + 2; changing it gives the song another melody.
  uint32_t seed;
  float duty;
  double leadCutoff;
  bool arp;
};

// The order matters: music1() to raceMusic() and the recipe table both pick songs by index.
const Song kSongs[] = {
    // music1: bright and bouncy, major, I-V-vi-IV.
    {120,
     8,
     72,
     false,
     {0, 4, 5, 3, 0, 4, 5, 3},
     "R.R.O.R.R.R.O.F.",
     "x.....x.x.......",
     "....x.......x...",
     "....x.......x.xx",
     "x.x.x.x.x.x.x.x.",
     "x.x.x...x.x.x.x.",
     "x...x.x.x.......",
     101,
     0.25f,
     4000,
     false},
    // music2: driving, minor, i-VI-III-VII, four on the floor.
    {144,
     8,
     69,
     true,
     {0, 5, 2, 6, 0, 5, 2, 6},
     "R.O.R.O.R.O.F.O.",
     "x...x...x...x...",
     "....x.......x..x",
     "....x...x.x.xxxx",
     "..x...x...x...x.",
     "x.x-x.x-x.x.x.--",
     "x.xxx.x.x...x...",
     202,
     0.25f,
     3500,
     true},
    // music3: relaxed, major, IV-V-iii-vi, soft square lead.
    {100,
     4,
     67,
     false,
     {3, 4, 2, 5, 3, 4, 2, 5},
     "R...O...F...R.O.",
     "x.......x.x.....",
     "....x.......x...",
     "....x.......x.x.",
     "x.x.x.x.x.x.x.x.",
     "x..x..x.x.......",
     "x.x.x...x..x....",
     303,
     0.5f,
     2500,
     true},
    // race_music: fast and urgent, minor, i-VII-VI-VII then i-VII-III-v, a
    // galloping bass under a busy arpeggio.
    {156,
     8,
     64,
     true,
     {0, 6, 5, 6, 0, 6, 2, 4},
     "R.RRO.R.R.RRO.F.",
     "x...x...x...x.x.",
     "....x.......x...",
     "....x..x.xx.xxxx",
     "x.x.x.x.x.x.x.x.",
     "x.x.x-x-x.x.x.x.",
     "x.xxx.x.x.x.x...",
     404,
     0.25f,
     4500,
     true},
};

int stepFrames(const Song& s) {
  // A step is a quarter of a beat, 15 / bpm seconds. It is cut to whole frames (5512.5 becomes
  // 5512 at 120 bpm) so that all steps are equal and the song is an exact number of them.
  return static_cast<int>(kRate * 15.0 / s.bpm);
}
int songFrames(const Song& s) {
  return s.bars * 16 * stepFrames(s);
}

const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Semitones above the key for scale index `idx` (7 per octave, may be negative).
int scaleSemis(const Song& s, int idx) {
  const int* sc = s.minor ? kMinor : kMajor;
  // Division that rounds down for negative indices too: -1 gives octave -1 and degree 6, which in
  // major is 11 - 12 = -1 semitone.
  int oct = idx >= 0 ? idx / 7 : -((-idx + 6) / 7);
  int deg = idx - oct * 7;
  return sc[deg] + 12 * oct;
}
bool inChord(int idx, int chordRoot) {
  // The second remainder keeps d in 0..6 when idx is below the root. Index -1 against root 4 gives
  // 2, the chord's third.
  int d = ((idx - chordRoot) % 7 + 7) % 7;
  return d == 0 || d == 2 || d == 4;
}

struct MusicNote {
  int step, len;  // in steps
  float hz;
};

// Length in steps of the note starting at `i` in a 16-step pattern.
int heldSteps(const char* pattern, int i) {
  // Counts the note's own step plus the dots after it, never past the bar. "x.....x.x......."
  // gives 6, 2 and 8.
  int len = 1;
  while (i + len < 16 && pattern[i + len] == '.') ++len;
  return len;
}

// One two-bar phrase of lead notes: chord tones on the beats, small steps between.
void phrase(const Song& s, int firstBar, uint32_t seed, bool cadence, std::vector<MusicNote>& out) {
  // The same seed over the same chords gives the same notes, which is how music() repeats a
  // phrase.
  Noise rnd(seed);
  int cur = 2;  // scale index: the third above the tonic
  for (int bar = firstBar; bar < std::min(firstBar + 2, s.bars); ++bar) {
    const char* rhythm = bar == firstBar ? s.rhythmA : s.rhythmB;
    int chord = s.chords[bar];
    int lastOnset = -1;
    for (int i = 0; i < 16; ++i)
      if (rhythm[i] == 'x') lastOnset = i;
    for (int i = 0; i < 16; ++i) {
      if (rhythm[i] != 'x') continue;
      // The closing note of a cadence goes to the nearer tonic: index 7 from 4 upwards, otherwise
      // 0.
      if (cadence && bar == std::min(firstBar + 2, s.bars) - 1 && i == lastOnset) {
        cur = (cur >= 4) ? 7 : 0;  // home to the tonic
      } else if (i % 4 == 0) {
        // On a beat, moves to the nearest chord tone within three scale steps and the range -1..9.
        // Doubling the distance before adding 0 or 1 lets chance settle only ties: one step away
        // scores 2 or 3, two steps 4 or 5. A note already in the chord scores at most 1 and stays.
        int best = cur, bestDist = 99;
        for (int c = cur - 3; c <= cur + 3; ++c)
          if (inChord(c, chord) && c >= -1 && c <= 9) {
            int d = std::abs(c - cur) * 2 + rnd.below(2);
            if (d < bestDist) bestDist = d, best = c;
          }
        cur = best;
      } else {
        // Off the beat, four of the six moves are single steps, so leaps of two are rarer. The
        // clamp keeps the line within the same range.
        static const int moves[] = {-2, -1, -1, 1, 1, 2};
        cur = std::clamp(cur + moves[rnd.below(6)], -1, 9);
      }
      out.push_back({bar * 16 + i, heldSteps(rhythm, i), midiHz(s.key + scaleSemis(s, cur))});
    }
  }
}

std::vector<float> renderDrum(int kind) {
  Noise rnd(900 + kind);
  int n = frames(kind == 0 ? 0.25 : kind == 1 ? 0.2 : 0.05);
  std::vector<float> b(n);
  Svf sn(1800, 0.8), hh(7000, 0.7);
  double ph = 0;
  for (int i = 0; i < n; ++i) {
    double t = timeOf(i);
    if (kind == 0) {  // kick: a falling sine with a tiny click
      // The kick drops from 160 Hz towards 50 Hz.
      ph += (50 + 110 * std::exp(-t / 0.03)) / kRate;
      b[i] = decay(t, 0.12) * static_cast<float>(std::sin(kTwoPi * ph)) +
             0.3f * decay(t, 0.002) * rnd();
    } else if (kind == 1) {  // snare: noise and a short tone
      ph += 185 / kRate;
      b[i] = decay(t, 0.07) * sn.run(rnd()).bp +
             0.5f * decay(t, 0.05) * static_cast<float>(std::sin(kTwoPi * ph));
    } else {  // closed hat
      b[i] = decay(t, 0.015) * hh.run(rnd()).hp;
    }
  }
  fadeEnds(b, 0.0005, 0.01);
  // Scales the hit to a peak of 1, so the gains music() gives the drums are their peak levels.
  float p = 0;
  for (float x : b) p = std::max(p, std::fabs(x));
  for (float& x : b) x /= p;
  return b;
}

std::vector<float> music(const Song& s, int n) {
  const int sf = stepFrames(s);
  // The layers are made one at a time and added to the mix as each is done (drums,
  // bass, lead, arpeggio): a song is seconds long, and so is each layer.
  std::vector<float> out(n, 0.0f);

  // Drums: one rendered hit of each kind, placed by the patterns.
  {
    const std::vector<float> kick = renderDrum(0), snare = renderDrum(1), hat = renderDrum(2);
    for (int bar = 0; bar < s.bars; ++bar) {
      const char* sn = bar == s.bars - 1 ? s.snareFill : s.snare;
      for (int i = 0; i < 16; ++i) {
        // Hits near the end wrap round, so their tails sound over the loop's first steps.
        int at = (bar * 16 + i) * sf;
        if (s.kick[i] == 'x') addWrapped(out, kick, at, 0.7f);
        if (sn[i] == 'x') addWrapped(out, snare, at, 0.4f);
        // Hats on the beat are a little louder than those between.
        if (s.hat[i] == 'x') addWrapped(out, hat, at, i % 4 == 0 ? 0.16f : 0.11f);
      }
    }
  }

  // Bass: triangle with a little filtered square for presence.
  {
    std::vector<float> bass(n, 0.0f);
    for (int bar = 0; bar < s.bars; ++bar) {
      // Two octaves under the lead's key. Roots more than a fifth above that drop another octave:
      // in music1 the chord on degree 5 would be note 57, above 55, so it plays 45.
      int root = s.key - 24 + scaleSemis(s, s.chords[bar]);
      if (root > s.key - 17) root -= 12;
      for (int i = 0; i < 16; ++i) {
        char c = s.bass[i];
        // Holds and rests start nothing; heldSteps() has already counted the holds into the note
        // before.
        if (c != 'R' && c != 'O' && c != 'F') continue;
        int semis = c == 'O' ? 12 : c == 'F' ? 7 : 0;
        double hz = midiHz(root + semis);
        // Sounds for 85% of its steps and then releases over 15 ms, leaving neighbouring notes
        // apart.
        int len = static_cast<int>(heldSteps(s.bass, i) * sf * 0.85);
        int rel = frames(0.015);
        std::vector<float> note(len + rel);
        Osc o;
        OnePole lp(800);
        for (int j = 0; j < len + rel; ++j) {
          float ph = o.step(hz);
          float env = attack(timeOf(j), 0.003) * (j < len ? 1.0f : 1.0f - float(j - len) / rel);
          note[j] = env * (tri(ph) + 0.25f * lp.run(pulse(ph, o.dt, 0.5f)));
        }
        addWrapped(bass, note, (bar * 16 + i) * sf, 1.0f);
      }
    }
    scaleRms(bass, 0.16f);
    addInto(out, bass);
  }

  // Lead: phrases A B A C (or A C for four bars), last one ending home.
  {
    std::vector<float> lead(n, 0.0f);
    std::vector<MusicNote> notes;
    if (s.bars >= 8) {
      // The first and third phrases share a seed, and in the eight-bar songs their chords match,
      // so the third repeats the first exactly. Only the last one asks for a cadence.
      phrase(s, 0, s.seed, false, notes);
      phrase(s, 2, s.seed + 1, false, notes);
      phrase(s, 4, s.seed, false, notes);
      phrase(s, 6, s.seed + 2, true, notes);
    } else {
      phrase(s, 0, s.seed, false, notes);
      phrase(s, 2, s.seed + 2, true, notes);
    }
    for (const MusicNote& m : notes) {
      int len = static_cast<int>(m.len * sf * 0.9), rel = frames(0.02);
      std::vector<float> note(len + rel);
      Osc o;
      for (int j = 0; j < len + rel; ++j) {
        double t = timeOf(j);
        double vib = t > 0.15 ? 1 + 0.005 * std::sin(kTwoPi * 5.5 * t) : 1.0;
        float ph = o.step(m.hz * vib);
        // A quick attack, then a settling from full level to 0.7 while the note is held, and a 20
        // ms straight release.
        float env = attack(t, 0.005) * (0.7f + 0.3f * decay(t, 0.1)) *
                    (j < len ? 1.0f : 1.0f - float(j - len) / rel);
        note[j] = env * pulse(ph, o.dt, s.duty);
      }
      addWrapped(lead, note, m.step * sf, 1.0f);
    }
    OnePole leadLp(s.leadCutoff);
    periodic(lead, [&](float x, int) { return leadLp.run(x); });
    // A dotted-eighth echo, wrapped so the loop's tail feeds its start.
    {
      int d = 3 * sf;
      std::vector<float> wet(n, 0.0f);
      // Two laps over the loop. On the first, the opening d frames read an echo still at zero; the
      // second lap reads the one left by the loop's end. Each repeat is 0.35 of the one before.
      for (int k = 0; k < 2 * n; ++k) {
        int i = k % n, j = ((i - d) % n + n) % n;
        wet[i] = lead[j] + 0.35f * wet[j];
      }
      // `wet` holds only delayed sound, so the dry lead keeps its level and the first echo comes
      // in at 0.3 of it.
      addInto(lead, wet, 0.3f);
    }
    scaleRms(lead, 0.10f);
    addInto(out, lead);
  }

  // Arpeggio: chord tones an octave up, one per step, short and quiet.
  if (s.arp) {
    std::vector<float> arp(n, 0.0f);
    for (int bar = 0; bar < s.bars; ++bar)
      for (int i = 0; i < 16; ++i) {
        // Root, third, fifth, third. The added 7 below is one octave in scale steps.
        static const int order[4] = {0, 2, 4, 2};
        int idx = s.chords[bar] + order[i % 4] + 7;
        double hz = midiHz(s.key + scaleSemis(s, idx));
        int len = sf;
        std::vector<float> note(len);
        Osc o;
        for (int j = 0; j < len; ++j) {
          double t = timeOf(j);
          float ph = o.step(hz);
          // The straight fall to zero within the step takes the place of a release, so notes never
          // overlap.
          note[j] =
              attack(t, 0.002) * decay(t, 0.05) * pulse(ph, o.dt, 0.125f) * (1.0f - float(j) / len);
        }
        addWrapped(arp, note, (bar * 16 + i) * sf, 1.0f);
      }
    OnePole lp(3000);
    periodic(arp, [&](float x, int) { return lp.run(x); });
    scaleRms(arp, 0.03f);
    addInto(out, arp);
  }
  return out;
}

std::vector<float> music1(int n) {
  return music(kSongs[0], n);
}
std::vector<float> music2(int n) {
  return music(kSongs[1], n);
}
std::vector<float> music3(int n) {
  return music(kSongs[2], n);
}
std::vector<float> raceMusic(int n) {
  return music(kSongs[3], n);
}

void normalise(std::vector<float>& b, float peak) {
  float p = 0;
  for (float x : b) p = std::max(p, std::fabs(x));
  // A silent clip has no peak and is left alone.
  if (p > 0)
    for (float& x : b) x *= peak / p;
}

// Registers the synthesiser as the clip provider when the module loads.
[[maybe_unused]] const bool kProviderRegistered = [] {
  // Runs during static initialisation; the constant exists only so that this initialiser executes.
  // Unknown names yield a null clip.
  Assets::setProvider<AudioClip>(
      [](const std::string& name) { return makeClip(std::string_view(name)); });
  return true;
}();

}  // namespace

const std::vector<Recipe>& recipes() {
  // Built on the first call and kept for the life of the program, so references and findRecipe()
  // pointers stay valid. A song's frame count must come from the same kSongs entry its function
  // renders, since music() wraps its notes at that length.
  static const std::vector<Recipe> table = {
      {"engine", frames(0.4), 0.6f, true, false, engineNote},
      {"beep", frames(0.15), 0.6f, false, false, beep},
      {"beep_go", frames(0.4), 0.6f, false, false, beepGo},
      {"click", frames(0.04), 0.5f, false, false, click},
      {"back_click", frames(0.05), 0.5f, false, false, backClick},
      {"door_open", frames(0.6), 0.6f, false, false, doorOpen},
      {"door_close", frames(0.45), 0.7f, false, false, doorClose},
      {"squeal", frames(1.0), 0.5f, true, false, squeal},
      {"splash", frames(0.9), 0.7f, false, false, splash},
      {"explosion", frames(1.6), 0.8f, false, false, explosion},
      {"chime_star", frames(0.8), 0.5f, false, false, chimeStar},
      {"chime_heart", frames(0.7), 0.5f, false, false, chimeHeart},
      {"chime_nitro", frames(0.5), 0.4f, false, false, chimeNitro},
      {"checkpoint", frames(0.65), 0.5f, false, false, checkpoint},
      {"nitro_burst", frames(1.0), 0.5f, true, false, nitroBurst},
      {"die", frames(1.2), 0.4f, false, false, die},
      {"water_ambient", frames(4.0), 0.4f, true, false, waterAmbient},
      {"coins", frames(0.45), 0.45f, false, false, coins},
      {"fanfare", frames(2.0), 0.55f, false, false, fanfare},
      {"music1", songFrames(kSongs[0]), 0.5f, true, true, music1},
      {"music2", songFrames(kSongs[1]), 0.5f, true, true, music2},
      {"music3", songFrames(kSongs[2]), 0.5f, true, true, music3},
      {"race_music", songFrames(kSongs[3]), 0.5f, true, true, raceMusic},
  };
  return table;
}

const Recipe* findRecipe(std::string_view name) {
  for (const Recipe& r : recipes())
    if (name == r.name) return &r;
  return nullptr;
}

std::shared_ptr<AudioClip> makeClip(const Recipe& r) {
  // Captures the recipe by value, because a lazy clip may call this long after makeClip() has
  // returned.
  auto render = [r] {
    std::vector<float> b = r.render(r.frames);
    // Holds the clip to the frame count promised by its recipe, whatever length the generator
    // returned.
    b.resize(static_cast<size_t>(r.frames), 0.0f);
    normalise(b, r.peak);
    return b;
  };
  // A lazy clip is given its frame count up front, so its length is known before it is rendered.
  if (r.lazy) return std::make_shared<AudioClip>(r.name, r.frames, r.loopable, render);
  return std::make_shared<AudioClip>(r.name, render(), r.loopable);
}

std::shared_ptr<AudioClip> makeClip(std::string_view name) {
  const Recipe* r = findRecipe(name);
  return r ? makeClip(*r) : nullptr;
}

}  // namespace sd::synth
