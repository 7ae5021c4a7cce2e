// Best times and medals of the single-player levels.
//
// A run is timed from the end of the countdown (the moment the driving controls
// appear) to the finish trigger, in game time counted in fixed physics steps, so
// slow motion and the pause panel never change a run's time and the same run
// always gives the same figure.
//
// The best time of level i lives in the store under "BestTime" + i (plain
// decimal i, like the ownership families), as whole milliseconds; absent means
// the level has never been finished. The ghost can be hidden by the player:
// "GhostHidden" = 1. These keys are the game's own additions; they never share
// a name with the progress keys.
//
// Medals compare the best time with the level's par times (content/par_times.json,
// written by `stuntdrive --make-par-times` from the autopilot's run of every level).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/store/store.h"

namespace sd {
class Engine;
}

namespace sd::runs {

inline constexpr std::string_view kBestTime = "BestTime";        // + level: int [absent] ms
inline constexpr std::string_view kGhostHidden = "GhostHidden";  // int [0]: 1 hides the ghost
// Longer than any level; a stored figure past it is damage, not a time.
inline constexpr int32_t kLongestRunMs = 24 * 3600 * 1000;

std::string bestTimeKey(int level);

// The best time of `level` in seconds, or nothing when it was never finished (or
// the entry is not a positive number).
std::optional<double> bestTime(const Store& store, int level);

// The entry to write for a finished run of `seconds`: the new best time when the
// run beats the stored one (or none is stored), else nothing. Written with the
// level's reward, in the same transaction.
std::optional<StoreEntry> bestTimeEntry(const Store& store, int level, double seconds);

bool ghostHidden(const Store& store);

enum class Medal { None, Bronze, Silver, Gold };
const char* medalName(Medal m);  // "", "BRONZE", "SILVER", "GOLD"
glm::vec4 medalColor(Medal m);

// Par times of one level, in seconds: a time at or under a par earns its medal.
struct ParTime {
  double autopilot = 0;  // the autopilot's time the pars were set from
  double gold = 0, silver = 0, bronze = 0;
};

// The pars set from an autopilot time: gold within 5 % of it, silver within 20 %,
// bronze within 40 %, each rounded up to a tenth of a second.
ParTime parFromAutopilot(double autopilotSeconds);

Medal medalFor(double seconds, const ParTime& par);

// The par table of every level, read from content/par_times.json once per engine.
class ParTimes {
 public:
  explicit ParTimes(Engine& e);
  // Reads `file`; a missing or damaged file gives an empty table (logged).
  void load(const std::filesystem::path& file);
  const ParTime* find(int level) const;
  size_t size() const { return levels_.size(); }
  // The medal of `level`'s best time; None without a best time or a par.
  Medal medal(const Store& store, int level) const;

  // The JSON text of a table (levels in order).
  static std::string toJson(const std::vector<ParTime>& levels);
  static std::filesystem::path defaultFile(const Engine& e);

 private:
  std::vector<std::optional<ParTime>> levels_;
};

// "52.35 s" style text of a run time (two decimals).
std::string formatTime(double seconds);

}  // namespace sd::runs
