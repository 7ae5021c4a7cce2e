// An in-memory Store: nothing survives the process.
//
// Serves tests, and the game itself when no file can be opened for the player's
// progress (play goes on; only the saving is lost). Reads and writes never fail.
#pragma once

#include <map>
#include <string>

#include "engine/store/store.h"

namespace sd {

class MemoryStore : public Store {
 public:
  MemoryStore() = default;
  // Starts with the given entries (a later entry with the same key wins).
  explicit MemoryStore(const std::vector<StoreEntry>& initial);

  int32_t getInt(std::string_view key, int32_t def = 0) const override;
  std::string getString(std::string_view key, std::string_view def = {}) const override;
  void setInt(std::string_view key, int32_t value) override;
  void setString(std::string_view key, std::string_view value) override;
  bool has(std::string_view key) const override;
  void remove(std::string_view key) override;
  std::vector<StoreEntry> entries() const override;
  void clear() override;

 private:
  std::map<std::string, StoreValue, std::less<>> values_;
};

}  // namespace sd
