/*
 * Turns run times into stored best times and medals, and reads and writes the par times behind
 * them. Best times are kept in the store as whole milliseconds, one key per level, and comparisons
 * are made in that unit so that rounding cannot split equal times. ParTimes loads its table when
 * constructed; a level without a usable entry simply has no medal.
 */
#include "game/runs/run_records.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/engine.h"

namespace sd::runs {
namespace {

double roundUpToTenth(double s) {
  // The small subtraction keeps a product that lands a hair above a tenth from being pushed up to
  // the next one.
  return std::ceil(s * 10.0 - 1e-9) / 10.0;
}

bool positiveFinite(double v) {
  return std::isfinite(v) && v > 0;
}

}  // namespace

std::string bestTimeKey(int level) {
  std::string key(kBestTime);
  key += std::to_string(level);
  return key;
}

std::optional<double> bestTime(const Store& store, int level) {
  const int32_t ms = store.getInt(bestTimeKey(level), 0);
  // A missing key reads as 0, so it counts as no best time, just like a negative or overlong
  // value.
  if (ms <= 0 || ms > kLongestRunMs) return std::nullopt;
  return ms / 1000.0;
}

std::optional<StoreEntry> bestTimeEntry(const Store& store, int level, double seconds) {
  if (!positiveFinite(seconds)) return std::nullopt;
  // Capped before the conversion, so a very long run is stored as the longest one allowed and
  // bestTime still accepts it.
  const auto ms =
      static_cast<int32_t>(std::lround(std::min(seconds, kLongestRunMs / 1000.0) * 1000.0));
  // An equal time is not an improvement: 12.1667 s becomes 12167 ms and does not replace a stored
  // 12167.
  if (auto best = bestTime(store, level); best && std::lround(*best * 1000.0) <= ms)
    return std::nullopt;
  return StoreEntry{bestTimeKey(level), ms};
}

bool ghostHidden(const Store& store) {
  return store.getInt(kGhostHidden, 0) == 1;
}

const char* medalName(Medal m) {
  switch (m) {
    case Medal::Gold:
      return "GOLD";
    case Medal::Silver:
      return "SILVER";
    case Medal::Bronze:
      return "BRONZE";
    case Medal::None:
      break;
  }
  return "";
}

glm::vec4 medalColor(Medal m) {
  switch (m) {
    case Medal::Gold:
      return {1.0f, 0.78f, 0.18f, 1.0f};
    case Medal::Silver:
      return {0.80f, 0.84f, 0.90f, 1.0f};
    case Medal::Bronze:
      return {0.80f, 0.50f, 0.25f, 1.0f};
    case Medal::None:
      break;
  }
  // Zero alpha, so an image tinted for no medal is invisible even while it is active.
  return {0.5f, 0.5f, 0.5f, 0.0f};
}

// For an autopilot time of 41.234 s the pars are 43.3, 49.5 and 57.8 s. Rounding up means a par is
// never tighter than its percentage.
ParTime parFromAutopilot(double a) {
  ParTime p;
  p.autopilot = a;
  p.gold = roundUpToTenth(a * 1.05);
  p.silver = roundUpToTenth(a * 1.20);
  p.bronze = roundUpToTenth(a * 1.40);
  return p;
}

Medal medalFor(double seconds, const ParTime& par) {
  if (!positiveFinite(seconds)) return Medal::None;
  // Pars are tenths; a best time is whole milliseconds: compare in milliseconds.
  const auto ms = std::lround(seconds * 1000.0);
  // Tested from the fastest par down, which relies on gold <= silver <= bronze. With gold at 43.3
  // s, a run of 43.3004 s rounds to 43300 ms and still earns it, while 43.301 s does not.
  if (ms <= std::lround(par.gold * 1000.0)) return Medal::Gold;
  if (ms <= std::lround(par.silver * 1000.0)) return Medal::Silver;
  if (ms <= std::lround(par.bronze * 1000.0)) return Medal::Bronze;
  return Medal::None;
}

ParTimes::ParTimes(Engine& e) {
  load(defaultFile(e));
}

std::filesystem::path ParTimes::defaultFile(const Engine& e) {
  return e.contentDir() / "par_times.json";
}

void ParTimes::load(const std::filesystem::path& file) {
  // Cleared first, so a missing file leaves no pars from an earlier load.
  levels_.clear();
  std::ifstream in(file);
  if (!in) {
    logInfo("par times: no " + file.string() + " (no medals)");
    return;
  }
  try {
    const nlohmann::json doc = nlohmann::json::parse(in);
    for (const auto& entry : doc.at("levels")) {
      const int level = entry.at("level").get<int>();
      ParTime p;
      p.autopilot = entry.value("autopilot", 0.0);
      p.gold = entry.at("gold").get<double>();
      p.silver = entry.at("silver").get<double>();
      p.bronze = entry.at("bronze").get<double>();
      // An entry with bad values is skipped and the rest are kept, whereas a missing key or a
      // wrong type throws and drops the whole table. The upper limit on the level also bounds the
      // resize below.
      if (level < 0 || level > 10000 || !positiveFinite(p.gold) || p.silver < p.gold ||
          p.bronze < p.silver) {
        logError("par times: bad entry for level " + std::to_string(level) + " in " +
                 file.string());
        continue;
      }
      // Levels skipped over by the resize stay empty, and find returns null for them.
      if (static_cast<size_t>(level) >= levels_.size()) levels_.resize(level + 1);
      levels_[level] = p;
    }
  } catch (const std::exception& e) {
    levels_.clear();
    logError("par times: " + file.string() + " is damaged (" + e.what() + "); no medals");
  }
}

// The pointer refers into levels_, so it must not be kept across another load.
const ParTime* ParTimes::find(int level) const {
  if (level < 0 || static_cast<size_t>(level) >= levels_.size() || !levels_[level]) return nullptr;
  return &*levels_[level];
}

Medal ParTimes::medal(const Store& store, int level) const {
  const ParTime* par = find(level);
  const auto best = bestTime(store, level);
  return par && best ? medalFor(*best, *par) : Medal::None;
}

std::string ParTimes::toJson(const std::vector<ParTime>& levels) {
  // Written by hand, one level a line, so a change of pars reads well in a diff.
  std::ostringstream out;
  out << "{\n  \"about\": \"Par times of the single-player levels, set from the autopilot's time. "
         "Regenerate with: make par-times\",\n  \"levels\": [\n";
  char line[200];
  // The position in the vector is written as the level number, so the caller must pass the levels
  // in order and without gaps. The last line gets no comma, as JSON allows none there.
  for (size_t i = 0; i < levels.size(); ++i) {
    const ParTime& p = levels[i];
    std::snprintf(line, sizeof line,
                  "    {\"level\": %zu, \"autopilot\": %.3f, \"gold\": %.1f, \"silver\": %.1f, "
                  "\"bronze\": %.1f}%s\n",
                  i, p.autopilot, p.gold, p.silver, p.bronze, i + 1 < levels.size() ? "," : "");
    out << line;
  }
  out << "  ]\n}\n";
  return out.str();
}

std::string formatTime(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", seconds);
  return buf;
}

}  // namespace sd::runs
