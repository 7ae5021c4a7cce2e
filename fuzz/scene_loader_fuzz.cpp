// Any bytes as a scene file, built with the game's own components and prefabs:
// a scene or a LoadError, never a crash (deep nesting, prefab cycles, numbers out
// of range for their fields included).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/registry.h"

namespace {
sd::Engine& engine() {
  // One engine for the whole fuzzing process (building one per input would
  // measure start-up, not the loader).
  static std::unique_ptr<sd::Engine> e = [] {
    sd::EngineConfig cfg;
    cfg.headless = true;
    return std::make_unique<sd::Engine>(std::move(cfg));
  }();
  return *e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sd::Engine& e = engine();
  try {
    e.scenes().loadFromText(text, "Fuzz");
  } catch (const std::exception&) {
  }
  e.world().clear(/*keepSurvivors=*/false);
  return 0;
}
