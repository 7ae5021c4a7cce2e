// The player's saved progress: the names it is stored under and the rules that
// keep it consistent (counters, buying, level unlocking).
//
// The names are fixed for good: progress saved by earlier runs is read under them.
// Every rule reads the store at the moment it runs and writes back at once; nothing
// is cached, so the store is the only copy of the balance, hearts and ownership.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/store.h"

namespace sd::progress {

// Keys. Type and value when absent in brackets.
inline constexpr std::string_view kTotalCoins = "TotalCoins";    // int [0] coin balance
inline constexpr std::string_view kTotalHealth = "TotalHealth";  // int [0] heart count
// int [0]: single-player levels completed = 0-based index of the next level to play.
inline constexpr std::string_view kLevelsCompleted = "LevelsCompleted";
// Prefixes of the ownership families; use unlockPlayerKey / unlockCharacterKey.
inline constexpr std::string_view kUnlockPlayer = "UnlockPlayer";        // + vehicle/track i
inline constexpr std::string_view kUnlockCharacter = "UnlockCharacter";  // + character i
inline constexpr std::string_view kPlayerVehicle = "PlayerVehicle";      // string [""] object name
inline constexpr std::string_view kTrackIndex = "TrackIndex";            // int [0] chosen track
inline constexpr std::string_view kRaceType = "RaceType";              // string [""], raceTypeName
inline constexpr std::string_view kDay = "Day";                        // int, read with default 1
inline constexpr std::string_view kLastReward = "LastReward";          // int [0] streak position
inline constexpr std::string_view kLastRewardTime = "LastRewardTime";  // string [""] claim time

// Default of "Day": read it as store.getInt(kDay, kDayDefault).
inline constexpr int32_t kDayDefault = 1;

// What a completed level pays: kLevelBaseReward coins plus the drawn time reward,
// and kLevelHearts hearts; the double reward after a video pays kDoubleReward coins
// (and the hearts again). The completion screen shows these same numbers.
inline constexpr int32_t kLevelBaseReward = 1000;
inline constexpr int32_t kLevelHearts = 5;
inline constexpr int32_t kDoubleReward = 1000;

// Ownership of vehicle i, which is also the ownership of track i: "UnlockPlayer"
// followed by i in plain decimal ("UnlockPlayer11"). i is an index, never negative.
std::string unlockPlayerKey(int i);
// Ownership of driver character i: "UnlockCharacter" followed by i in decimal.
std::string unlockCharacterKey(int i);

// Adds n to the integer under `key` (absent = 0) and writes the sum. The sum
// saturates at the int32 limits instead of wrapping round.
void addToCounter(Store& store, std::string_view key, int32_t n);

// An ownership entry counts only when it reads exactly 1; absent or any other
// value is locked.
bool isOwned(const Store& store, std::string_view ownershipKey);

enum class BuyResult { Bought, NotEnoughCoins };

// Buys the item behind `ownershipKey` for `price` coins. A balance below the price
// changes nothing; otherwise the balance is lowered by the price (a balance equal
// to the price leaves 0), then the ownership entry is written as 1.
BuyResult buy(Store& store, std::string_view ownershipKey, int32_t price,
              std::string_view coinsKey = kTotalCoins);

// Run once at every level completion. A levelIndex at or past levelCount is first
// wrapped to 0 (in place); then "LevelsCompleted" is raised to levelIndex + 1 if it
// is not already past levelIndex. So it never decreases, and replaying an earlier
// level changes nothing.
void unlockNextLevel(Store& store, int& levelIndex, int levelCount);

// The race type stored under "RaceType" for the multiplayer sub-mode: 0 "Circuit",
// 1 "Elimination", 2 "Checkpoints", 3 "LapKnockout"; nullptr for any other value
// (the caller then writes nothing and the previous race type stays).
const char* raceTypeName(int subMode);

}  // namespace sd::progress
