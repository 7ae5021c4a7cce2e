// The mixer's output, read through mix(): lengths, levels, the listener volume,
// mute, loops, stop, the limiter, stale voice ids and silent-mode time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/assets.h"
#include "engine/audio/mixer.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

constexpr double kRate = Mixer::kSampleRate;
// Clips hold 16-bit samples: what comes back is within half a step of what went in.
constexpr float kHalfStep = 0.5f / AudioClip::kFullScale + 1e-7f;

struct Stereo {
  std::vector<float> l, r;
};

// Mixes `seconds` in blocks the size a device callback asks for.
Stereo render(Mixer& m, double seconds, int block = 1024) {
  Stereo s;
  int total = static_cast<int>(std::lround(seconds * kRate));
  std::vector<float> buf(2 * block);
  for (int done = 0; done < total; done += block) {
    int n = std::min(block, total - done);
    m.mix(buf.data(), n);
    for (int i = 0; i < n; ++i) {
      s.l.push_back(buf[2 * i]);
      s.r.push_back(buf[2 * i + 1]);
    }
  }
  return s;
}

// First and last audible frame and the peak of one channel.
struct Span {
  int first = -1, last = -1;
  float peak = 0;
  double seconds() const { return first < 0 ? 0.0 : (last - first + 1) / kRate; }
};
Span span(const std::vector<float>& ch, size_t from = 0, float threshold = 1e-4f) {
  Span s;
  for (size_t i = from; i < ch.size(); ++i) {
    float a = std::fabs(ch[i]);
    if (a > threshold) {
      if (s.first < 0) s.first = static_cast<int>(i);
      s.last = static_cast<int>(i);
    }
    s.peak = std::max(s.peak, a);
  }
  return s;
}

std::shared_ptr<AudioClip> clip(const char* name) {
  return Assets::get().find<AudioClip>(name);
}

struct MixerTest : ::testing::Test {
  testing::TestEngine eng;  // headless: no device, and no ticks here, so only mix() moves voices
  Mixer& mixer = eng->service<Mixer>();
};

TEST_F(MixerTest, OneShotLastsItsLengthOverPitchAtItsPeakTimesVolumeAndPan) {
  auto beep = clip("beep");
  const float beepPeak = beep->peak();
  ASSERT_NEAR(beepPeak, 0.6f, 1e-4);
  struct Case {
    float volume, pitch, pan;
    float left, right;  // expected gain of each side
  } cases[] = {
      {1.0f, 1.0f, 0.0f, 1.0f, 1.0f},  {0.5f, 1.0f, 0.0f, 0.5f, 0.5f},
      {1.0f, 2.0f, 0.0f, 1.0f, 1.0f},  {0.8f, 0.5f, 0.0f, 0.8f, 0.8f},
      {1.0f, 1.0f, -1.0f, 1.0f, 0.0f}, {0.8f, 1.0f, 0.5f, 0.4f, 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "volume " << c.volume << " pitch " << c.pitch << " pan " << c.pan);
    VoiceSettings s;
    s.volume = c.volume;
    s.pitch = c.pitch;
    s.pan = c.pan;
    VoiceId v = mixer.play(beep, s);
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(mixer.isPlaying(v));
    Stereo out = render(mixer, 0.5);
    EXPECT_FALSE(mixer.isPlaying(v));
    Span l = span(out.l);
    EXPECT_NEAR(l.seconds(), beep->length() / c.pitch, 0.003);
    EXPECT_NEAR(l.peak, beepPeak * c.left, 0.02 * beepPeak);
    EXPECT_NEAR(span(out.r).peak, beepPeak * c.right, 0.02 * beepPeak);
    EXPECT_LE(l.first, 3) << "a one-shot starts in the first frames mixed after play()";
  }
  mixer.update();
  EXPECT_EQ(mixer.voiceCount(), 0);
}

TEST_F(MixerTest, ListenerVolumeScalesEverythingButVoicesThatIgnoreIt) {
  auto beep = clip("beep");
  struct Case {
    float listener;
    bool ignore;
    float gain;
  } cases[] = {{1, false, 1}, {0, false, 0},   {0.5f, false, 0.5f},
               {0, true, 1},  {0.5f, true, 1}, {7, false, 1} /* clamped to 1 */};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "listener " << c.listener << " ignore " << c.ignore);
    AudioListener::setVolume(c.listener);
    EXPECT_FLOAT_EQ(AudioListener::volume(), std::min(c.listener, 1.0f));
    VoiceSettings s;
    s.ignoreListenerVolume = c.ignore;
    VoiceId v = mixer.play(beep, s);
    Span l = span(render(mixer, 0.3).l);
    EXPECT_NEAR(l.peak, beep->peak() * c.gain, 0.01);
    EXPECT_FALSE(mixer.isPlaying(v)) << "silenced voices still run their course";
  }
}

TEST_F(MixerTest, MuteSilencesWithoutStoppingAndTheClipRunsOn) {
  auto c = clip("fanfare");  // 2 s
  VoiceSettings s;
  VoiceId v = mixer.play(c, s);
  render(mixer, 0.5);
  s.mute = true;
  mixer.setSettings(v, s);
  Stereo muted = render(mixer, 0.5);
  // Faded out within a few ms, then silent, while still playing.
  EXPECT_LT(span(muted.l).last, static_cast<int>(0.006 * kRate));
  EXPECT_TRUE(mixer.isPlaying(v));
  EXPECT_NEAR(mixer.time(v), 1.0, 0.001);
  s.mute = false;
  mixer.setSettings(v, s);
  Stereo rest = render(mixer, 1.5);
  Span after = span(rest.l);
  EXPECT_LE(after.first, 10) << "unmuted at once";
  EXPECT_NEAR(after.seconds(), c->length() - 1.0, 0.05) << "resumed where the clip had got to";
  EXPECT_FALSE(mixer.isPlaying(v));
}

TEST_F(MixerTest, LoopingVoicePlaysPastTheEndAndWrapsInItsLoopRange) {
  auto engineNote = clip("engine");  // 0.4 s
  VoiceSettings s;
  s.loop = true;
  VoiceId looping = mixer.play(engineNote, s);
  Stereo out = render(mixer, 1.5);
  EXPECT_TRUE(mixer.isPlaying(looping));
  EXPECT_GT(span(out.l, out.l.size() - 4410).peak, 0.1f) << "still sounding at 1.5 s";
  EXPECT_NEAR(mixer.time(looping), std::fmod(1.5, engineNote->length()), 0.001);
  // Switching loop off lets it finish its current pass.
  s.loop = false;
  mixer.setSettings(looping, s);
  render(mixer, 0.2);
  EXPECT_FALSE(mixer.isPlaying(looping));

  // Loop points: a ramp clip looping over frames [20, 60) never plays outside them.
  std::vector<float> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[i] = i / 200.0f;  // sample i is i/200
  auto r = std::make_shared<AudioClip>("ramp", ramp, true, 20, 60);
  mixer.play(r, VoiceSettings{.loop = true});
  Stereo rr = render(mixer, 300 / kRate);
  for (size_t i = 60; i < rr.l.size(); ++i) {
    EXPECT_GE(rr.l[i], 20 / 200.0f - 1e-6f) << i;
    EXPECT_LT(rr.l[i], 60 / 200.0f) << i;
  }
  EXPECT_NEAR(rr.l[100], 20 / 200.0f, kHalfStep) << "frame 60 wraps to the loop start";
}

TEST_F(MixerTest, PlaysTheSamplesItWasGivenWithinSixteenBitRounding) {
  // Full scale both ways, the smallest steps, values between steps, and what a
  // clip cannot hold (beyond full scale, not a number).
  const std::vector<float> given = {0.0f, 1.0f, -1.0f, 0.5f, -0.25f, 1.0f / 32767, 0.3f / 32767, 0.123456f,
                                    -0.876543f, 1.5f, -2.0f, std::numeric_limits<float>::quiet_NaN()};
  const std::vector<float> expected = {0.0f, 1.0f, -1.0f, 0.5f, -0.25f, 1.0f / 32767, 0.0f, 0.123456f,
                                       -0.876543f, 1.0f, -1.0f, 0.0f};
  auto c = std::make_shared<AudioClip>("given", given);
  const std::vector<float> back = c->samples();
  ASSERT_EQ(back.size(), given.size());
  // At half volume the mix stays under the limiter's knee: it shows the samples themselves.
  mixer.play(c, VoiceSettings{.volume = 0.5f});
  Stereo out = render(mixer, static_cast<double>(given.size()) / kRate);
  for (size_t i = 0; i < given.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(back[i], expected[i], kHalfStep);
    EXPECT_NEAR(out.l[i], 0.5f * expected[i], kHalfStep);
    EXPECT_EQ(out.l[i], out.r[i]);
  }
}

TEST_F(MixerTest, StopFadesOutInAFewMillisecondsAndFreesTheVoice) {
  VoiceId v = mixer.play(clip("engine"), VoiceSettings{.loop = true});
  render(mixer, 0.1);
  mixer.stop(v);
  EXPECT_FALSE(mixer.isPlaying(v));
  Stereo tail = render(mixer, 0.1);
  EXPECT_LT(span(tail.l).last, static_cast<int>(0.006 * kRate));
  mixer.update();
  EXPECT_EQ(mixer.voiceCount(), 0);
}

TEST_F(MixerTest, StaleIdsNeverReachTheVoiceThatReusedTheirSlot) {
  auto c = clip("fanfare");
  VoiceId a = mixer.play(c);
  mixer.stop(a);
  render(mixer, 0.01);
  mixer.update();
  VoiceId b = mixer.play(c);
  ASSERT_NE(a, b);
  mixer.setSettings(a, VoiceSettings{.mute = true});
  mixer.stop(a);
  mixer.setPaused(a, true);
  EXPECT_FALSE(mixer.isPlaying(a));
  EXPECT_TRUE(mixer.isPlaying(b));
  EXPECT_GT(span(render(mixer, 0.1).l).peak, 0.1f);
  // Id 0 is no voice.
  mixer.stop(0);
  EXPECT_FALSE(mixer.isPlaying(0));
  EXPECT_EQ(mixer.play(nullptr), 0u);
}

TEST_F(MixerTest, PausedVoiceHoldsItsPositionSilently) {
  VoiceId v = mixer.play(clip("fanfare"));
  render(mixer, 0.5);
  mixer.setPaused(v, true);
  EXPECT_FALSE(mixer.isPlaying(v));
  EXPECT_TRUE(mixer.isPaused(v));
  EXPECT_EQ(span(render(mixer, 0.3).l).peak, 0.0f);
  EXPECT_NEAR(mixer.time(v), 0.5, 0.001);
  mixer.setPaused(v, false);
  render(mixer, 0.1);
  EXPECT_NEAR(mixer.time(v), 0.6, 0.001);
}

TEST_F(MixerTest, ManyLoudVoicesAreLimitedNotClippedAndBadSettingsStayFinite) {
  for (int i = 0; i < 12; ++i) mixer.play(clip("explosion"));
  VoiceSettings bad;
  bad.volume = std::numeric_limits<float>::quiet_NaN();
  bad.pitch = std::numeric_limits<float>::infinity();
  mixer.play(clip("beep"), bad);
  Stereo out = render(mixer, 1.0);
  float peak = 0;
  for (float x : out.l) {
    ASSERT_TRUE(std::isfinite(x));
    peak = std::max(peak, std::fabs(x));
  }
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.9f) << "twelve explosions are loud, not silenced";
}

TEST_F(MixerTest, LazyClipWaitsSilentlyAtItsStartUntilRendered) {
  auto c = std::make_shared<AudioClip>("lazy", 4410, false,
                                       [] { return std::vector<float>(4410, 0.25f); });
  EXPECT_FALSE(c->ready());
  EXPECT_NEAR(c->length(), 0.1, 1e-9) << "the length is known before rendering";
  VoiceId v = mixer.play(c);
  EXPECT_EQ(span(render(mixer, 0.05).l).peak, 0.0f);
  EXPECT_EQ(mixer.time(v), 0.0);
  c->prepareAsync();
  for (int i = 0; i < 500 && !c->ready(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(c->ready());
  Span s = span(render(mixer, 0.2).l);
  EXPECT_NEAR(s.peak, 0.25f, kHalfStep);
  EXPECT_NEAR(s.seconds(), 0.1, 0.001) << "played whole, from the start";
}

TEST(MixerSilent, FrameHookRunsVoicesInRealTimeWithoutRenderingMusic) {
  testing::TestEngine eng;
  Mixer& m = eng->service<Mixer>();
  ASSERT_FALSE(m.hasDevice());
  VoiceId beep = m.play(Assets::get().find<AudioClip>("beep"));  // 0.15 s
  auto music = std::make_shared<AudioClip>("slow-music", 44100 * 10, true, [] {
    ADD_FAILURE() << "a silent mixer rendered music";
    return std::vector<float>();
  });
  VoiceId song = m.play(music, VoiceSettings{.loop = true});
  eng->setTimeScale(0);  // sound runs in real time, even with the game paused
  eng.run(0.1);
  EXPECT_TRUE(m.isPlaying(beep));
  eng.run(0.1);
  EXPECT_FALSE(m.isPlaying(beep));
  EXPECT_EQ(m.voiceCount(), 1);
  EXPECT_TRUE(m.isPlaying(song));
  EXPECT_NEAR(m.time(song), 0.2, 1.0 / 60);
  EXPECT_FALSE(music->ready());
}

// A second after a scene change the songs nothing holds any more go (the menu's
// song during a race); one still held, and short clips, stay. A song asked for
// again is made again and plays the same.
TEST_F(MixerTest, SongsNothingHoldsGoAfterASceneChange) {
  auto song = clip("music1");
  auto held = clip("race_music");
  std::weak_ptr<AudioClip> songLeft = song, shortLeft = clip("click");
  const std::vector<float> before = song->samples();
  VoiceId v = mixer.play(song, VoiceSettings{.loop = true});
  render(mixer, 0.05);
  mixer.stop(v);
  render(mixer, 0.05);
  song.reset();
  eng->scenes().loadFromText(R"({"name": "Next", "objects": []})", "Next");
  eng.run(0.5);
  EXPECT_FALSE(songLeft.expired());  // not yet: the last scene's voices may still fade
  eng.run(1.0);
  EXPECT_TRUE(songLeft.expired());
  EXPECT_FALSE(shortLeft.expired());
  EXPECT_NE(Assets::get().find<AudioClip>("race_music"), nullptr);
  EXPECT_EQ(Assets::get().find<AudioClip>("race_music"), held);
  EXPECT_EQ(clip("music1")->samples(), before);
}

}  // namespace
}  // namespace sd
