// Every key the game saves, with the type and range of its value: what
// `progress import` accepts, and the one place to add a key or a key family
// (one line in save_keys.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/store/store.h"

namespace sd::progress {

struct SaveKey {
  std::string_view name;  // the key, or the prefix of a family
  // A family: name + an index in plain decimal (no sign, no leading zero), at
  // most maxIndex ("UnlockPlayer11").
  bool family = false;
  int maxIndex = 0;
  bool text = false;  // a string; otherwise an integer from min to max
  int32_t min = 0;
  int32_t max = 0;
  // Strings: "" when `value` is acceptable, else why not. nullptr: any text of
  // printable characters up to kMaxSavedText bytes.
  std::string (*checkText)(std::string_view value) = nullptr;
};

inline constexpr size_t kMaxSavedText = 256;

// The table, in no particular order.
std::span<const SaveKey> saveKeys();

// The entry of the table that `key` falls under; nullptr for a key the game
// never saves.
const SaveKey* findSaveKey(std::string_view key);

// "" when the game could have saved `value` under `key`; else one short reason
// ("unknown key", "must be 0 or 1, not 2", "must be an integer, not a string").
std::string checkSaveEntry(std::string_view key, const StoreValue& value);

}  // namespace sd::progress
