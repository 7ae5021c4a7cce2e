// Race costs: loading the race scene, and how fast a race of eight cars (seven
// computer drivers and the autopilot) simulates headless, in simulated seconds
// per wall-clock second (target at least 500).
#include <benchmark/benchmark.h>

#include "bench/sim_speed.h"
#include "engine/testing/testing.h"
#include "game/frontend/selection.h"
#include "platform/racing/race_settings.h"

namespace sd {
namespace {

void setUpRace(testing::TestEngine& eng, int track, int opponents) {
  PlayerSelectionFields::selectedPlayerIndex = 0;
  eng->store().setInt("TrackIndex", track);
  eng->store().setString("RaceType", "Circuit");
  eng->store().setInt(kRaceOpponentsKey, opponents);
  eng->service<RaceOptions>().autopilot = true;
}

void BM_LoadMultiplayerScene(benchmark::State& state) {
  testing::TestEngine eng;
  setUpRace(eng, 0, 7);
  for (auto _ : state) {
    eng->scenes().loadNow("MultiplayerScene");
    eng.frames(1);  // the race is set up at its first frame
  }
  state.counters["objects"] = static_cast<double>(eng->world().objectCount());
}
BENCHMARK(BM_LoadMultiplayerScene)->Unit(benchmark::kMillisecond);

void BM_RaceEightCarsHeadless(benchmark::State& state) {
  bench::measureSimSpeed(state, 30.0, [&](testing::TestEngine& eng) {
    setUpRace(eng, static_cast<int>(state.range(0)), 7);
    eng->scenes().loadNow("MultiplayerScene");
    eng.run(5);  // grid and countdown: the cars are on their way
  });
}
BENCHMARK(BM_RaceEightCarsHeadless)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace sd
