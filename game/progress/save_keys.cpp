/*
 * Decides whether a key and value could have come from the game by finding the key's row in one
 * constant table. Plain names are compared whole, while family keys are split into prefix and
 * index; the first row that matches is used. That row's fields then select the checks for type,
 * range or text. An empty string means acceptable throughout, and any other result is the reason
 * for refusal.
 */
#include "game/progress/save_keys.h"

#include <array>
#include <limits>

#include "game/progress/progress.h"
#include "game/runs/run_records.h"

namespace sd::progress {
namespace {

constexpr int32_t kCounterMax = std::numeric_limits<int32_t>::max();  // counters saturate here

// Empty text is accepted because it is what an absent entry reads as. The loop bound must match
// the cases of raceTypeName: an index without a name would compare against nullptr, which a
// string_view cannot be built from.
std::string raceType(std::string_view v) {
  if (v.empty()) return "";
  for (int i = 0; i < 4; ++i)
    if (v == raceTypeName(i)) return "";
  return "must be \"\", \"Circuit\", \"Elimination\", \"Checkpoints\" or \"LapKnockout\"";
}

// A claim time as the calendar writes it: "2026-12-22T10:00:00.0000000+01:00".
std::string claimTime(std::string_view v) {
  // Only length and character set are tested, not the arrangement. The form shown above takes 33
  // characters, and empty text passes.
  if (v.size() > 40) return "is not a claim time";
  for (char c : v) {
    const bool ok = (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '.' || c == '+' ||
                    c == 'T' || c == 'Z';
    if (!ok) return "is not a claim time";
  }
  return "";
}

// clang-format off
constexpr std::array kKeys = {
  SaveKey{.name = kTotalCoins, .min = 0, .max = kCounterMax},
  SaveKey{.name = kTotalHealth, .min = 0, .max = kCounterMax},
  SaveKey{.name = kLevelsCompleted, .min = 0, .max = 10000},
  SaveKey{.name = kUnlockPlayer, .family = true, .maxIndex = 99, .min = 0, .max = 1},
  SaveKey{.name = kUnlockCharacter, .family = true, .maxIndex = 99, .min = 0, .max = 1},
  SaveKey{.name = kPlayerVehicle, .text = true},
  SaveKey{.name = kTrackIndex, .min = 0, .max = 99},
  SaveKey{.name = kRaceType, .text = true, .checkText = raceType},
  SaveKey{.name = kDay, .min = 1, .max = 31},
  SaveKey{.name = kLastReward, .min = 0, .max = 31},
  SaveKey{.name = kLastRewardTime, .text = true, .checkText = claimTime},
  // Best runs: the best time of level i in ms (up to a day), and the ghost switch.
  SaveKey{.name = runs::kBestTime, .family = true, .maxIndex = 9999, .min = 1, .max = runs::kLongestRunMs},
  SaveKey{.name = runs::kGhostHidden, .min = 0, .max = 1},
  SaveKey{.name = "DemoTicks", .min = 0, .max = kCounterMax},
  SaveKey{.name = "DemoPresses", .min = 0, .max = kCounterMax},
  SaveKey{.name = runs::kBestTime, .family = true, .maxIndex = 999, .min = 1, .max = kCounterMax},
  SaveKey{.name = runs::kGhostHidden, .min = 0, .max = 1},
};
// clang-format on

bool indexOf(std::string_view digits, int maxIndex) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the loop below cannot
  // overflow.
  if (digits.empty() || digits.size() > 9) return false;
  // "0" is an index but "07" is not, so each index has one spelling, the one std::to_string
  // produces for the keys.
  if (digits.size() > 1 && digits[0] == '0') return false;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n <= maxIndex;
}

}  // namespace

std::span<const SaveKey> saveKeys() { return kKeys; }

// "UnlockPlayer11" matches the UnlockPlayer row because 11 is within its maxIndex of 99.
// "UnlockPlayer100" is over it, and the bare prefix has no index, so neither matches that row. The
// pointer refers to the constant table and stays valid.
const SaveKey* findSaveKey(std::string_view key) {
  for (const SaveKey& k : kKeys) {
    if (!k.family) {
      if (key == k.name) return &k;
    } else if (key.size() > k.name.size() && key.substr(0, k.name.size()) == k.name &&
               indexOf(key.substr(k.name.size()), k.maxIndex)) {
      return &k;
    }
  }
  return nullptr;
}

std::string checkSaveEntry(std::string_view key, const StoreValue& value) {
  const SaveKey* k = findSaveKey(key);
  if (!k) return "unknown key";
  if (k->text) {
    const auto* s = std::get_if<std::string>(&value);
    if (!s) return "must be a string, not an integer";
    // A row's own checker has the last word: the length and control character tests below are not
    // applied after it, so it must set its own limits.
    if (k->checkText) return k->checkText(*s);
    if (s->size() > kMaxSavedText) return "is longer than " + std::to_string(kMaxSavedText) + " bytes";
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // count as control characters.
    for (char c : *s)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "holds a control character";
    return "";
  }
  const auto* i = std::get_if<int32_t>(&value);
  if (!i) return "must be an integer, not a string";
  if (*i < k->min || *i > k->max) {
    if (k->min == 0 && k->max == 1) return "must be 0 or 1, not " + std::to_string(*i);
    return "must be " + std::to_string(k->min) + " to " + std::to_string(k->max) + ", not " +
           std::to_string(*i);
  }
  return "";
}

}  // namespace sd::progress
