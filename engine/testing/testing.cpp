#include "engine/testing/testing.h"

#include <filesystem>
#include <random>

#include "engine/value.h"

namespace sd::testing {

TestEngine::TestEngine(uint64_t seed, std::string contentDir) {
  EngineConfig cfg;
  cfg.contentDir = contentDir;
  cfg.seed = seed;
  cfg.store = std::make_unique<MemoryStore>();
  engine = std::make_unique<Engine>(std::move(cfg));
  engine->events().setRecording(true);
  engine->events().setQuietErrors(true);
}

std::vector<std::string> TestEngine::logTexts(const std::string& level) const {
  std::vector<std::string> out;
  for (auto& line : engine->events().linesOfType("log")) {
    Value v = parseJson(line);
    if (!level.empty() && v.get("level")->asString() != level) continue;
    out.push_back(v.get("text")->asString());
  }
  return out;
}

bool TestEngine::logged(const std::string& text) const {
  for (auto& t : logTexts())
    if (t == text) return true;
  return false;
}

TempDir::TempDir() {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() /
           ("stuntdrive-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(p);
  path = p.string();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace sd::testing
