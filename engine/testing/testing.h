// Helpers for tests: a fresh engine per test, driven by explicit ticks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/store/memory_store.h"

namespace sd::testing {

// A fresh headless engine with a MemoryStore, recording its events stream.
struct TestEngine {
  explicit TestEngine(uint64_t seed = 1, std::string contentDir = defaultContentDir().string());
  Engine& operator*() { return *engine; }
  Engine* operator->() { return engine.get(); }

  // Runs frames of 1/60 s for `seconds` of real time.
  void run(double seconds) { engine->run(seconds, 1.0 / 60.0); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->tick(1.0 / 60.0);
  }
  // Recorded log texts ("level" info or error).
  std::vector<std::string> logTexts(const std::string& level = "") const;
  bool logged(const std::string& text) const;

  std::unique_ptr<Engine> engine;
};

// A folder under the system temp dir, removed when destroyed.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
};

}  // namespace sd::testing
