// Engine costs: a frame with many objects (inactive ones must cost nothing),
// many waiting routines, and loading a large scene file.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/registry.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

// Stands for cheap per-frame work. bigSceneText writes this type's name inside a string, so
// renaming the class means changing that text too.
class Spin : public Component {
 public:
  float angle = 0;
  void onFrame() override { angle += 90.0f * deltaTime(); }
};
SD_COMPONENT(Spin) {}

class Sleeper : public Component {
 public:
  // Never finishes: each pass suspends at the co_await, so the routines stay waiting for as long
  // as the benchmark ticks. Without the await the loop would never give control back.
  Routine loop() {
    for (;;) co_await nextFrame();
  }
};
SD_COMPONENT(Sleeper) {}

// 500 active objects with a per-frame component, plus `inactiveRoots` level roots
// of 200 objects each (with the same component), all inactive.
void buildScene(World& w, int inactiveRoots) {
  for (int r = 0; r < inactiveRoots; ++r) {
    // Only the root is created inactive; its pieces are merely parented to it. With 50 roots this
    // adds 50 + 50 * 200 = 10,050 objects to the 500 active ones.
    GameObject& root = w.create("Level" + std::to_string(r), nullptr, false);
    for (int i = 0; i < 200; ++i) w.create("Piece" + std::to_string(i), &root).addComponent<Spin>();
  }
  for (int i = 0; i < 500; ++i) w.create("Active" + std::to_string(i)).addComponent<Spin>();
}

void BM_FrameWithInactiveLevels(benchmark::State& state) {
  testing::TestEngine eng;
  buildScene(eng->world(), static_cast<int>(state.range(0)));
  // Run before the timed loop, so that work done only in the first frames stays out of the figure.
  eng.frames(2);
  for (auto _ : state) eng->tick(1.0 / 60.0);
  state.counters["objects"] = static_cast<double>(eng->world().objectCount());
  state.counters["live"] = static_cast<double>(eng->world().liveCount());
}
BENCHMARK(BM_FrameWithInactiveLevels)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_TenThousandRoutinesPerFrame(benchmark::State& state) {
  testing::TestEngine eng;
  GameObject& o = eng->world().create("Sleepers");
  auto& s = o.addComponent<Sleeper>();
  for (int i = 0; i < 10000; ++i) s.startRoutine(s.loop());
  eng.frames(1);
  for (auto _ : state) eng->tick(1.0 / 60.0);
  state.counters["routines"] = static_cast<double>(eng->scheduler().routineCount());
}
BENCHMARK(BM_TenThousandRoutinesPerFrame)->Unit(benchmark::kMicrosecond);

// Builds the scene as JSON with n objects named O0 to O(n-1). The comma goes before each object
// but the first, so n = 0 still gives a valid empty list.
std::string bigSceneText(int n) {
  std::string s = R"({"name": "Big", "objects": [)";
  for (int i = 0; i < n; ++i) {
    if (i) s += ",";
    s += R"({"name": "O)" + std::to_string(i) +
         R"(", "position": [1, 2, 3], "rotation": [0, 45, 0], "components": [{"type": "Spin"}]})";
  }
  return s + "]}";
}

void BM_LoadTenThousandObjectScene(benchmark::State& state) {
  testing::TestEngine eng;
  // Built once outside the timed loop, so only the loading is measured.
  const std::string text = bigSceneText(10000);
  for (auto _ : state) eng->scenes().loadFromText(text, "Big");
  state.counters["objects"] = static_cast<double>(eng->world().objectCount());
}
BENCHMARK(BM_LoadTenThousandObjectScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sd
