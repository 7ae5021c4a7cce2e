// Headless simulation speed for the game benches: each iteration builds a fresh
// engine with `setUp` (untimed), then runs `simulated` seconds of game time and
// reports simulated seconds per wall-clock second.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/testing/testing.h"

namespace sd::bench {

template <class SetUp>
void measureSimSpeed(benchmark::State& state, double simulated, SetUp setUp) {
  double wall = 0, sim = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing::TestEngine eng;
    setUp(eng);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    eng.run(simulated);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sim += simulated;
  }
  state.counters["sim_seconds_per_wall_second"] = sim / wall;
}

}  // namespace sd::bench
