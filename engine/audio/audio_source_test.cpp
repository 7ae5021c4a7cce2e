// AudioSource on objects in a headless engine: play, stop, events, lifecycle,
// field changes reaching the voice, copies, and building it from a scene.
#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/registry.h"
#include "engine/scene_loader.h"
#include "engine/testing/testing.h"
#include "engine/value.h"

namespace sd {
namespace {

// Needs a current engine, so the fixture's engine has to exist first. An unknown name throws here
// instead of giving a null clip.
std::shared_ptr<AudioClip> clip(const char* name) {
  return Assets::get().find<AudioClip>(name);
}

// The source sits on Horn, a child of Car, so tests can switch off the parent and check the full
// path in events. The members are initialised in this order, each from those above it, so eng has
// to stay first.
struct SourceTest : ::testing::Test {
  testing::TestEngine eng;
  GameObject& car = eng->world().create("Car");
  GameObject& horn = eng->world().create("Horn", &car);
  AudioSource& src = horn.addComponent<AudioSource>();
  Mixer& mixer = eng->service<Mixer>();

  // A source emits one such event for each accepted Play(), so the size of the result counts the
  // plays that were not refused.
  std::vector<Value> sounds() const {
    std::vector<Value> out;
    for (auto& line : eng.engine->events().linesOfType("sound")) out.push_back(parseJson(line));
    return out;
  }
};

TEST_F(SourceTest, PlayStartsFromTheBeginningAndTellsTheEventsStream) {
  src.clip = clip("fanfare");
  src.Play();
  EXPECT_TRUE(src.isPlaying());
  eng.run(0.5);
  // Voices move once per frame here, hence the tolerance of a sixtieth of a second.
  EXPECT_NEAR(src.time(), 0.5, 1.0 / 60);
  src.Play();  // again: from the start, one voice
  EXPECT_NEAR(src.time(), 0.0, 1e-9);
  eng.frames(1);
  // The restart took a second slot while the first voice was releasing. voiceCount() counts only
  // playing and paused voices, so it gives 1.
  EXPECT_EQ(mixer.voiceCount(), 1);
  auto s = sounds();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].get("clip")->asString(), "fanfare");
  EXPECT_EQ(s[0].get("path")->asString(), "Car/Horn");
  src.Stop();
  EXPECT_FALSE(src.isPlaying());
  eng.frames(1);
  EXPECT_EQ(mixer.voiceCount(), 0);
}

TEST_F(SourceTest, OneShotEndsAfterItsLengthAndLoopDoesNot) {
  src.clip = clip("beep");  // 0.15 s
  src.Play();
  eng.run(0.2);
  EXPECT_FALSE(src.isPlaying());
  // The ended one-shot left its old handle in the source; Play() has to get past it and start a
  // new voice.
  src.loop = true;
  src.Play();
  // One second is more than six passes of the 0.15 s clip, so only looping can keep it playing.
  eng.run(1.0);
  EXPECT_TRUE(src.isPlaying());
}

TEST_F(SourceTest, MuteKeepsPlayingAndFieldWritesReachTheVoiceByTheFrameEnd) {
  src.clip = clip("squeal");  // 1 s, loopable
  src.loop = true;
  src.Play();
  src.setMute(true);
  eng.run(0.5);
  EXPECT_TRUE(src.isPlaying()) << "muted, not stopped";
  EXPECT_NEAR(src.time(), 0.5, 1.0 / 60);
  src.pitch = 2;  // written directly, as an engine sound does every frame
  eng.run(0.2);
  // 0.5 s at pitch 1 and 0.2 s at pitch 2 make 0.9 s of clip. One frame at the doubled rate is
  // 2/60 s, which is the tolerance.
  EXPECT_NEAR(src.time(), 0.9, 2.0 / 60);
  // No clip or no object: nothing plays and nothing is reported.
  src.setClip(nullptr);
  EXPECT_FALSE(src.isPlaying()) << "changing the clip stops the sound";
  src.Play();
  EXPECT_FALSE(src.isPlaying());
  // The one event is from the first Play(); the call without a clip returned before emitting.
  EXPECT_EQ(sounds().size(), 1u);
}

TEST_F(SourceTest, DeactivatingDisablingOrDestroyingStopsTheSound) {
  // Each case makes the source inactive in a different way. The lambdas capture nothing, so they
  // convert to plain function pointers and get the fixture as an argument.
  struct Case {
    const char* what;
    void (*act)(SourceTest&);
  } cases[] = {
      {"object deactivated", [](SourceTest& t) { t.horn.setActive(false); }},
      {"parent deactivated", [](SourceTest& t) { t.car.setActive(false); }},
      {"component disabled", [](SourceTest& t) { t.src.setEnabled(false); }},
  };
  src.clip = clip("engine");
  src.loop = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes whatever the previous case switched off.
    horn.setActive(true);
    car.setActive(true);
    src.setEnabled(true);
    src.Play();
    ASSERT_TRUE(src.isPlaying());
    c.act(*this);
    // Checked before a frame runs: the sound has to stop within the call itself, through
    // onDisable().
    EXPECT_FALSE(src.isPlaying());
    src.Play();  // refused while inactive
    EXPECT_FALSE(src.isPlaying());
    eng.frames(1);
    EXPECT_EQ(mixer.voiceCount(), 0);
  }
  EXPECT_EQ(sounds().size(), 3u) << "refused plays are not reported";

  horn.setActive(true);
  car.setActive(true);
  src.setEnabled(true);
  src.Play();
  // Takes Horn and its source along with Car, so src must not be used after this and only the
  // mixer is asked.
  eng->world().destroy(car);
  eng.frames(1);
  EXPECT_EQ(mixer.voiceCount(), 0) << "a destroyed source releases its voice";
}

TEST_F(SourceTest, PlayOnAwakePlaysEachTimeItBecomesActive) {
  // Created inactive, so the fields are set before the first onEnable() reads playOnAwake.
  GameObject& radio = eng->world().create("Radio", nullptr, false);
  auto& music = radio.addComponent<AudioSource>();
  music.clip = clip("music1");
  music.loop = true;
  music.playOnAwake = true;
  music.ignoreListenerVolume = true;
  EXPECT_FALSE(music.isPlaying());
  radio.setActive(true);
  EXPECT_TRUE(music.isPlaying());
  radio.setActive(false);
  radio.setActive(true);
  EXPECT_TRUE(music.isPlaying());
  // Two activations give two events: the second is a fresh start, not a resume.
  EXPECT_EQ(sounds().size(), 2u);
}

TEST_F(SourceTest, CopiesTakeTheSettingsButNotTheSound) {
  src.clip = clip("engine");
  src.loop = true;
  src.pitch = 1.5f;
  src.Play();
  GameObject& copy = eng->world().instantiate(car);
  auto* c = copy.find("Horn")->getComponent<AudioSource>();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->isPlaying());
  EXPECT_EQ(c->clip, src.clip);
  EXPECT_EQ(c->pitch, 1.5f);
  // The copy's own handle is still 0, so this returns without reaching the mixer.
  c->Stop();  // must not stop the original's voice
  EXPECT_TRUE(src.isPlaying());
  c->Play();
  eng.frames(1);
  // Both voices play the same shared clip, each with a position of its own.
  EXPECT_EQ(mixer.voiceCount(), 2);
}

TEST(SourceScene, BuiltFromASceneByClipNameAndCalledByMethodName) {
  testing::TestEngine eng;
  Value scene = parseJson(R"({"objects": [{"name": "Music", "components": [
      {"type": "AudioSource", "clip": "music2", "loop": true, "volume": 0.7,
       "ignoreListenerVolume": true}]}]})");
  // Staging is inactive, so nothing built under it can play before adoptStaged() has taken it
  // over.
  GameObject& staging = eng->world().create("staging", nullptr, false);
  SceneLoader(eng->world(), eng->contentDir()).build(scene, "test", staging);
  eng->world().adoptStaged(staging);
  auto* music = eng->world().findByName("Music")->getComponent<AudioSource>();
  ASSERT_NE(music, nullptr);
  ASSERT_NE(music->clip, nullptr);
  EXPECT_EQ(music->clip->name(), "music2");
  EXPECT_TRUE(music->loop);
  EXPECT_FLOAT_EQ(music->volume, 0.7f);
  EXPECT_FALSE(music->isPlaying()) << "playOnAwake is off unless the scene sets it";
  // Goes by the names given to t.method(), so these calls check the registration as well as the
  // methods.
  Registry::call(*music, "Play");
  EXPECT_TRUE(music->isPlaying());
  Value on(true);
  Registry::call(*music, "setMute", &on);
  EXPECT_TRUE(music->mute);
  Registry::call(*music, "Stop");
  EXPECT_FALSE(music->isPlaying());

  Value bad = parseJson(R"({"objects": [{"name": "M", "components": [
      {"type": "AudioSource", "clip": "no_such_clip"}]}]})");
  GameObject& staging2 = eng->world().create("staging2", nullptr, false);
  try {
    SceneLoader(eng->world(), eng->contentDir()).build(bad, "bad", staging2);
    ADD_FAILURE() << "an unknown clip name must fail the load";
  } catch (const LoadError& e) {
    // The message has to name the clip, or a content author could not tell which entry is wrong.
    EXPECT_NE(std::string(e.what()).find("no_such_clip"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace sd
