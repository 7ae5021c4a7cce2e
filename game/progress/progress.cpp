/*
 * The rules that touch saved progress read the store when called, decide, and write the result
 * back at once. Sums and differences are formed in 64 bits and clamped to 32 before they are
 * stored. Ownership keys are built from a prefix and an index, and the buying and ownership rules
 * then take them as plain strings.
 */
#include "game/progress/progress.h"

#include <algorithm>
#include <limits>

namespace sd::progress {
namespace {

std::string familyKey(std::string_view prefix, int i) {
  std::string key(prefix);
  key += std::to_string(i);
  return key;
}

// Callers widen to 64 bits before adding, so the sum itself cannot overflow: 2147483642 + 10000
// arrives here as 2147493642 and leaves as 2147483647.
int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::string unlockPlayerKey(int i) {
  return familyKey(kUnlockPlayer, i);
}
std::string unlockCharacterKey(int i) {
  return familyKey(kUnlockCharacter, i);
}

void addToCounter(Store& store, std::string_view key, int32_t n) {
  store.setInt(key, saturate(int64_t{store.getInt(key, 0)} + n));
}

bool isOwned(const Store& store, std::string_view ownershipKey) {
  return store.getInt(ownershipKey, 0) == 1;
}

// Ownership is not consulted: a call for an item already owned takes the price again.
BuyResult buy(Store& store, std::string_view ownershipKey, int32_t price,
              std::string_view coinsKey) {
  const int32_t balance = store.getInt(coinsKey, 0);
  if (balance < price) return BuyResult::NotEnoughCoins;
  // Coins first, then the item, as one write: a crash in between can never take
  // the coins and leave the item locked.
  store.setMany({{std::string(coinsKey), saturate(int64_t{balance} - price)},
                 {std::string(ownershipKey), int32_t{1}}});
  return BuyResult::Bought;
}

void unlockNextLevel(Store& store, int& levelIndex, int levelCount) {
  if (levelIndex >= levelCount) levelIndex = 0;
  // With 5 levels completed, finishing index 5 writes 6; finishing index 1 writes nothing, because
  // 5 <= 1 is false.
  if (store.getInt(kLevelsCompleted, 0) <= levelIndex)
    store.setInt(kLevelsCompleted, levelIndex + 1);
}

const char* raceTypeName(int subMode) {
  switch (subMode) {
    case 0:
      return "Circuit";
    case 1:
      return "Elimination";
    case 2:
      return "Checkpoints";
    case 3:
      return "LapKnockout";
    default:
      return nullptr;
  }
}

}  // namespace sd::progress
