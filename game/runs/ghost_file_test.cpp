// Ghost files: what is written reads back, and a damaged file is refused.
#include "game/runs/ghost_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "engine/testing/testing.h"

namespace sd::runs {
namespace {

// Builds steps + 1 poses, since fromSteps takes pose k as the one after k steps, with k = 0 as the
// start. Position and turn both grow evenly with k, so interpolating between two samples should
// give back the very pose that was left out.
GhostRun sampleRun(uint32_t steps, int level = 4) {
  std::vector<Pose> poses;
  for (uint32_t k = 0; k <= steps; ++k) {
    const float a = k * 0.001f;
    poses.push_back({{k * 0.5f, 1.0f + a, -0.25f * k}, glm::angleAxis(a, glm::vec3(0, 1, 0))});
  }
  return GhostRun::fromSteps(level, 2, 1.0f / 60.0f, poses);
}

TEST(GhostFile, ReadsBackWhatWasWritten) {
  // One step is shorter than the sampling interval of two, two steps fill it exactly, and seven
  // end on an odd step, so the finish needs a sample of its own.
  for (uint32_t steps : {1u, 2u, 7u, 600u}) {
    const GhostRun run = sampleRun(steps);
    std::string why;
    auto back = decodeGhost(encodeGhost(run), why);
    ASSERT_TRUE(back) << steps << ": " << why;
    EXPECT_EQ(back->steps, steps);
    EXPECT_EQ(back->level, 4);
    EXPECT_EQ(back->vehicle, 2);
    EXPECT_DOUBLE_EQ(back->seconds(), steps / 60.0);
    // Every step, sampled or between samples, comes back where it was.
    for (uint32_t k = 0; k <= steps; ++k) {
      const Pose p = back->poseAt(k);
      EXPECT_NEAR(p.position.x, k * 0.5f, 1e-3f) << steps << " step " << k;
      EXPECT_NEAR(p.position.z, -0.25f * k, 1e-3f);
      EXPECT_NEAR(glm::angle(p.rotation), k * 0.001f, 2e-3f);
    }
    EXPECT_NEAR(back->poseAt(steps + 50.0).position.x, steps * 0.5f, 1e-3f) << "held at the finish";
  }
  // Compact: about 20 bytes a sample, a sample every second step.
  EXPECT_LT(encodeGhost(sampleRun(3600)).size(), 40000u);
}

TEST(GhostFile, RefusesDamage) {
  const std::vector<uint8_t> good = encodeGhost(sampleRun(20));
  auto withByte = [&](size_t at, uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  auto withFloat = [&](size_t at, float v) {
    auto b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  // The header takes 4 + 2 + 2 + 4 + 4 + 4 + 4 + 4 = 28 bytes, with the step count at 20 and the
  // sample count at 24. Byte 27 is that count's highest, so 0x7f there claims over two billion
  // samples. Byte 33 lies in the first sample's y: the flipped bit turns 1.0 into about 1.0005, a
  // plausible value that only the checksum gives away.
  const size_t firstSample = 28;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"one byte long",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }()},
      {"other magic", withByte(0, 'X')},
      {"newer version", withByte(4, 9)},
      {"no steps",
       [&] {
         auto b = good;
         std::memset(&b[20], 0, 4);
         return b;
       }()},
      {"huge sample count", withByte(27, 0x7f)},
      {"flipped sample bit", withByte(firstSample + 5, good[firstSample + 5] ^ 0x10)},
      {"infinite position", withFloat(firstSample, std::numeric_limits<float>::infinity())},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(decodeGhost(c.bytes, why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(GhostFile, SavesAtomicallyAndRefusesADamagedFileWithALogLine) {
  testing::TestEngine eng;
  testing::TempDir dir;
  EXPECT_FALSE(loadGhost(dir.path, 4)) << "no file, no ghost";
  ASSERT_TRUE(saveGhost(dir.path, sampleRun(30)));
  const auto path = ghostPath(dir.path, 4);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
  ASSERT_TRUE(loadGhost(dir.path, 4));
  EXPECT_TRUE(eng.logTexts("error").empty());

  // Another level's file under this level's name is not this level's ghost.
  ASSERT_TRUE(saveGhost(dir.path, sampleRun(30, 5)));
  // The copied bytes are intact, so only the level number stored in them shows that they belong
  // elsewhere.
  std::filesystem::copy_file(ghostPath(dir.path, 5), path,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_FALSE(loadGhost(dir.path, 4));

  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the load reads it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "SDGH garbage";
  EXPECT_FALSE(loadGhost(dir.path, 4));
  const auto errors = eng.logTexts("error");
  // One error for each of the two refusals; the absent file at the top logged none.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "ghost: " + path.string() + " refused: too short");
}

}  // namespace
}  // namespace sd::runs
