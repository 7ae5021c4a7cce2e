#include "app/progress_cmd.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "engine/store/data_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace sd {

std::unique_ptr<Store> openPlayerStore(const std::string& dataDir, std::filesystem::path* usedDir,
                                       std::vector<std::string>& errors) {
  std::string err;
  std::filesystem::path dir;
  if (dataDir.empty()) {
    dir = defaultDataDir(&err);
  } else {
    dir = dataDir;
    if (!ensureDataDir(dir, &err)) dir.clear();
  }
  if (usedDir) *usedDir = dir;
  if (dir.empty()) {
    errors.push_back(err + "; progress will not be saved this time");
    return std::make_unique<MemoryStore>();
  }
  std::string line;
  auto store = SqliteStore::open(progressFile(dir), &line);
  if (!line.empty()) errors.push_back(line);
  if (!store) {
    errors.push_back("progress will not be saved this time");
    return std::make_unique<MemoryStore>();
  }
  return store;
}

std::string storeToJson(const Store& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const StoreEntry& e : s.entries()) {
    if (auto* i = std::get_if<int32_t>(&e.value))
      j[e.key] = *i;
    else
      j[e.key] = std::get<std::string>(e.value);
  }
  return j.dump(2);
}

void storeFromJson(Store& s, const std::string& text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("not JSON: ") + e.what());
  }
  if (!j.is_object()) throw std::runtime_error("expected a JSON object of keys");
  std::vector<StoreEntry> entries;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it->is_string()) {
      entries.push_back({it.key(), it->get<std::string>()});
    } else if (it->is_number_integer()) {
      int64_t v = it->get<int64_t>();
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw std::runtime_error("key '" + it.key() + "': " + std::to_string(v) +
                                 " is outside the 32-bit range");
      entries.push_back({it.key(), static_cast<int32_t>(v)});
    } else {
      throw std::runtime_error("key '" + it.key() + "': values are integers or strings");
    }
  }
  s.clear();
  for (auto& e : entries) {
    if (auto* i = std::get_if<int32_t>(&e.value))
      s.setInt(e.key, *i);
    else
      s.setString(e.key, std::get<std::string>(e.value));
  }
}

int runProgressCommand(const Options& o) {
  std::vector<std::string> errors;
  std::filesystem::path dir;
  auto store = openPlayerStore(o.dataDir, &dir, errors);
  for (auto& e : errors) std::fprintf(stderr, "stuntdrive: %s\n", e.c_str());
  if (o.progressAction == "show") {
    std::printf("%s\n", storeToJson(*store).c_str());
    return 0;
  }
  if (o.progressAction == "export") {
    std::ofstream out(o.progressFile);
    out << storeToJson(*store) << "\n";
    if (!out) {
      std::fprintf(stderr, "stuntdrive: cannot write %s\n", o.progressFile.c_str());
      return 1;
    }
    std::printf("exported %zu entries to %s\n", store->entries().size(), o.progressFile.c_str());
    return 0;
  }
  if (o.progressAction == "import") {
    std::ifstream in(o.progressFile);
    if (!in) {
      std::fprintf(stderr, "stuntdrive: cannot read %s\n", o.progressFile.c_str());
      return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
      storeFromJson(*store, ss.str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "stuntdrive: %s: %s; nothing was changed\n", o.progressFile.c_str(),
                   e.what());
      return 1;
    }
    std::printf("imported %zu entries from %s\n", store->entries().size(), o.progressFile.c_str());
    return 0;
  }
  // reset
  size_t n = store->entries().size();
  store->clear();
  std::printf("removed %zu entries from %s\n", n, progressFile(dir).c_str());
  return 0;
}

}  // namespace sd
