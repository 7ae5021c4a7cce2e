// The progress store's costs: a read served from memory, a committed write.
// Targets: read < 0.2 us, committed write < 50 us.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

// A store in a fresh temp folder holding a menu's worth of keys.
struct BenchStore {
  BenchStore() {
    std::string pattern = (fs::temp_directory_path() / "sd_store_bench_XXXXXX").string();
    dir = mkdtemp(pattern.data());
    store = sd::SqliteStore::open(dir / "progress.db", nullptr);
    for (int i = 0; i < 40; ++i) store->setInt("UnlockPlayer" + std::to_string(i), 1);
    store->setInt("TotalCoins", 1500);
    store->setString("PlayerVehicle", "Firebrand");
  }
  ~BenchStore() {
    store.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::unique_ptr<sd::SqliteStore> store;
};

void BM_StoreReadInt(benchmark::State& state) {
  BenchStore b;
  for (auto _ : state) benchmark::DoNotOptimize(b.store->getInt("TotalCoins"));
}
BENCHMARK(BM_StoreReadInt);

void BM_StoreReadString(benchmark::State& state) {
  BenchStore b;
  for (auto _ : state) benchmark::DoNotOptimize(b.store->getString("PlayerVehicle"));
}
BENCHMARK(BM_StoreReadString);

void BM_StoreCommittedWrite(benchmark::State& state) {
  BenchStore b;
  int32_t coins = 0;
  for (auto _ : state) b.store->setInt("TotalCoins", ++coins);
  if (b.store->failing()) state.SkipWithError("writes failed");
}
BENCHMARK(BM_StoreCommittedWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
