// Whole-game costs: loading RunnerScene, and how fast a level simulates headless
// with the autopilot driving (simulated seconds per wall-clock second).
#include <benchmark/benchmark.h>

#include "bench/sim_speed.h"
#include "engine/testing/testing.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/selection.h"

namespace sd {
namespace {

// The scene holds all fifty levels; only the played one builds its course, so
// the load and the live components should not grow with the number of levels.
void BM_LoadRunnerScene(benchmark::State& state) {
  testing::TestEngine eng;
  MainMenuSelection::levelIndex = static_cast<int>(state.range(0));
  for (auto _ : state) eng->scenes().loadNow("RunnerScene");
  state.counters["objects"] = static_cast<double>(eng->world().objectCount());
  state.counters["live_components"] = static_cast<double>(eng->world().liveCount());
}
BENCHMARK(BM_LoadRunnerScene)->Arg(0)->Arg(46)->Arg(49)->Unit(benchmark::kMillisecond);

void BM_SimulateLevelWithAutopilot(benchmark::State& state) {
  bench::measureSimSpeed(state, 20.0, [&](testing::TestEngine& eng) {
    MainMenuSelection::levelIndex = static_cast<int>(state.range(0));
    eng->scenes().loadNow("RunnerScene");
    Autopilot::enable(*eng);
  });
}
BENCHMARK(BM_SimulateLevelWithAutopilot)->Arg(0)->Arg(9)->Arg(30)->Arg(49)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace sd
