// The simulation is deterministic: a fixed headless run (level, seed, script)
// fingerprints the state of the world every second of play, and the
// fingerprints match the golden list kept in tests/golden/determinism.txt, run
// after run, two runs in one process alike.
//
// A change that moves anything in that run (the course, the physics, the
// autopilot, the order things happen in) changes the list. When the change is
// meant, write the new list and commit it with the change:
//   SD_UPDATE_GOLDEN=1 build/tests/playthrough_tests --gtest_filter='Determinism.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/hash.h"
#include "engine/testing/testing.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/selection.h"

namespace sd {
namespace {

constexpr int kSeconds = 40;
constexpr uint64_t kSeed = 5;
constexpr int kLevel = 0;
// The autopilot drives; the player cuts to the cinematic cameras (slow motion),
// takes a look at the pause panel and burns some nitro on the way.
constexpr const char* kScript = R"(
at 6 key K down
at 6.1 key K up
at 14 key Escape down
at 14.1 key Escape up
at 16 key Escape down
at 16.1 key Escape up
at 20 key LeftShift down
at 23 key LeftShift up
)";

std::filesystem::path goldenPath() {
  return defaultContentDir().parent_path() / "tests" / "golden" / "determinism.txt";
}

// Every object, depth first: its name, whether it is active, its world pose
// (exact bits), with the clock's time and frame.
uint64_t fingerprint(Engine& e) {
  Fnv1a h;
  h.add(e.clock().time());
  h.add(e.clock().frameCount());
  e.world().forEachObject([&](GameObject& o) {
    h.text(o.name());
    h.add(o.activeInHierarchy());
    const glm::vec3 p = o.transform().position();
    const glm::quat q = o.transform().rotation();
    for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) h.add(f);
  });
  return h.value();
}

std::vector<std::string> play() {
  testing::TestEngine eng(kSeed);
  MainMenuSelection::levelIndex = kLevel;
  eng->scenes().loadNow("RunnerScene");
  Autopilot::enable(*eng);
  ScriptRunner script(*eng, parseScript(kScript, "determinism"));
  std::vector<std::string> out;
  for (int s = 1; s <= kSeconds; ++s) {
    eng.run(1.0);
    char line[64];
    std::snprintf(line, sizeof line, "%d %016llx", s, static_cast<unsigned long long>(fingerprint(*eng)));
    out.push_back(line);
  }
  return out;
}

TEST(Determinism, TheFixedRunMatchesTheGoldenFingerprintsEverySecond) {
  const std::vector<std::string> first = play();
  const std::vector<std::string> second = play();
  ASSERT_EQ(first, second) << "two runs in one process differ";

  if (const char* update = std::getenv("SD_UPDATE_GOLDEN"); update && *update) {
    std::ofstream out(goldenPath());
    out << "# second fingerprint (tests/determinism_test.cpp; refresh with SD_UPDATE_GOLDEN=1)\n";
    for (auto& l : first) out << l << "\n";
    ASSERT_TRUE(out.good()) << "cannot write " << goldenPath();
    GTEST_SKIP() << "wrote " << goldenPath();
  }
  std::ifstream in(goldenPath());
  ASSERT_TRUE(in) << "no golden list at " << goldenPath();
  std::vector<std::string> golden;
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') golden.push_back(l);
  ASSERT_EQ(golden.size(), first.size()) << "golden list of another length";
  for (size_t i = 0; i < first.size(); ++i)
    ASSERT_EQ(first[i], golden[i]) << "the run first departs from the golden list at second " << i + 1
                                   << "; if the change is meant, refresh the list (see the top of "
                                      "tests/determinism_test.cpp)";
}

}  // namespace
}  // namespace sd
