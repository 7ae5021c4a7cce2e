// The mixer through a real SDL audio device: the disk driver writes the stream
// the callback produced to a file, which must hold the beep at its level.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/assets.h"
#include "engine/audio/mixer.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

// Sets an environment variable for the scope of a test.
struct EnvOverride {
  std::string name;
  std::optional<std::string> old;
  EnvOverride(const char* n, const std::string& value) : name(n) {
    if (const char* o = std::getenv(n)) old = o;
    setenv(n, value.c_str(), 1);
  }
  ~EnvOverride() {
    if (old)
      setenv(name.c_str(), old->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(MixerDevice, DiskDriverReceivesTheMixedBeep) {
  if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio already runs with another driver";
  testing::TempDir dir;
  const std::string file = dir.path + "/stream.raw";
  EnvOverride driver("SDL_AUDIODRIVER", "disk");
  EnvOverride out("SDL_DISKAUDIOFILE", file);
  testing::TestEngine eng;
  auto beep = Assets::get().find<AudioClip>("beep");
  {
    Mixer mixer(*eng, true);
    ASSERT_TRUE(mixer.hasDevice());
    VoiceId v = mixer.play(beep, VoiceSettings{.volume = 0.5f});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer.isPlaying(v) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(mixer.isPlaying(v)) << "the device callback never finished the beep";
  }  // closing the device flushes what the callback mixed

  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size() % (2 * sizeof(float)), 0u);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  int first = -1, last = -1;
  float peak = 0;
  for (size_t i = 0; i < samples.size(); i += 2) {
    float a = std::fabs(samples[i]);
    ASSERT_FLOAT_EQ(samples[i], samples[i + 1]) << "a centred voice is the same on both sides";
    if (a > 1e-4f) {
      if (first < 0) first = static_cast<int>(i / 2);
      last = static_cast<int>(i / 2);
    }
    peak = std::max(peak, a);
  }
  ASSERT_GE(first, 0) << "nothing audible reached the device";
  EXPECT_NEAR((last - first + 1) / double(Mixer::kSampleRate), beep->length(), 0.003);
  EXPECT_NEAR(peak, 0.5f * beep->peak(), 0.01f);
}

}  // namespace
}  // namespace sd
