// The synthesised clips: every name the game uses exists, is finite and at its
// recipe's peak, loops without a seam or starts and ends at zero, comes out the
// same every time, and the beeps sound at the pitches they are meant to.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets.h"
#include "engine/audio/synth.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

TEST(Synth, EveryClipTheGameUsesIsProvidedByName) {
  testing::TestEngine te;
  for (const char* name :
       {"engine",      "beep",       "beep_go",     "click",     "back_click",    "door_open",
        "door_close",  "squeal",     "splash",      "explosion", "chime_star",    "chime_heart",
        "chime_nitro", "checkpoint", "nitro_burst", "die",       "water_ambient", "coins",
        "fanfare",     "music1",     "music2",      "music3",    "race_music"}) {
    SCOPED_TRACE(name);
    auto c = Assets::get().find<AudioClip>(name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), name);
    EXPECT_EQ(c, Assets::get().find<AudioClip>(name)) << "made once, then shared";
  }
  EXPECT_EQ(synth::makeClip("no_such_clip"), nullptr);
  try {
    Assets::get().find<AudioClip>("no_such_clip");
    ADD_FAILURE() << "unknown clip names must throw";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_clip"), std::string::npos);
  }
}

TEST(Synth, ClipsAreFiniteAtTheirPeakAndJoinCleanly) {
  for (const synth::Recipe& r : synth::recipes()) {
    SCOPED_TRACE(r.name);
    auto c = synth::makeClip(r);
    EXPECT_EQ(c->frames(), r.frames);
    EXPECT_EQ(c->loopable(), r.loopable);
    EXPECT_EQ(c->ready(), !r.lazy) << "only music waits for its first use";
    const std::vector<float>& s = c->samples();
    ASSERT_EQ(static_cast<int>(s.size()), r.frames);
    float maxStep = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      ASSERT_TRUE(std::isfinite(s[i])) << i;
      if (i) maxStep = std::max(maxStep, std::fabs(s[i] - s[i - 1]));
    }
    EXPECT_NEAR(c->peak(), r.peak, 1e-4);
    if (r.loopable) {
      // The jump from the last sample back to the first is no bigger than any step inside.
      EXPECT_LE(std::fabs(s.back() - s.front()), maxStep);
      EXPECT_GE(c->length(), r.lazy ? 8.0 : 0.3);
      EXPECT_LE(c->length(), 16.0);
    } else {
      EXPECT_LT(std::fabs(s.front()), 0.01f) << "starts without a click";
      EXPECT_LT(std::fabs(s.back()), 0.01f) << "ends without a click";
    }
  }
}

TEST(Synth, ClipsAreTheSameOnEveryRun) {
  for (const char* name : {"explosion", "water_ambient", "music3"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(synth::makeClip(name)->samples(), synth::makeClip(name)->samples());
  }
}

TEST(Synth, ASongPlaysTheSamplesItsRecipeRenders) {
  const synth::Recipe* r = synth::findRecipe("music1");
  ASSERT_TRUE(r && r->lazy);
  std::vector<float> raw = r->render(r->frames);
  float p = 0;
  for (float x : raw) p = std::max(p, std::fabs(x));
  ASSERT_GT(p, 0.0f);
  const std::vector<float> s = synth::makeClip(*r)->samples();
  ASSERT_EQ(s.size(), raw.size());
  float worst = 0;
  for (size_t i = 0; i < s.size(); ++i) worst = std::max(worst, std::fabs(s[i] - raw[i] * (r->peak / p)));
  EXPECT_LE(worst, 0.5f / AudioClip::kFullScale + 1e-6f);
}

// Zero crossings per second / 2: the dominant frequency of a clean tone.
double toneHz(const AudioClip& c) {
  const auto& s = c.samples();
  int crossings = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  return crossings / 2.0 / c.length();
}

TEST(Synth, CountdownBeepsHaveAClearPitchAndGoIsHigher) {
  auto beep = synth::makeClip("beep");
  auto go = synth::makeClip("beep_go");
  EXPECT_NEAR(toneHz(*beep), 880, 880 * 0.03);
  EXPECT_NEAR(toneHz(*go), 1320, 1320 * 0.03);
  EXPECT_NEAR(beep->length(), 0.15, 0.001);
}

}  // namespace
}  // namespace sd
