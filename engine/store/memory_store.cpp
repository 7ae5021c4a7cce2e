/*
 * Keeps typed values in a sorted map and answers every read from it. The setters store first and
 * then report the write through notifyWrite(); remove() and clear() report nothing.
 */
#include "engine/store/memory_store.h"

namespace sd {

MemoryStore::MemoryStore(const std::vector<StoreEntry>& initial) {
  for (const auto& e : initial) values_.insert_or_assign(e.key, e.value);
}

int32_t MemoryStore::getInt(std::string_view key, int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const auto* v = std::get_if<int32_t>(&it->second);
  // A key that holds a string yields `def`, the same as a missing key.
  return v ? *v : def;
}

std::string MemoryStore::getString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(def);
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(def);
}

void MemoryStore::setInt(std::string_view key, int32_t value) {
  // Replaces a value of either type, so a string key can become an int.
  auto [it, inserted] = values_.insert_or_assign(std::string(key), StoreValue(value));
  notifyWrite(it->first, it->second);
}

void MemoryStore::setString(std::string_view key, std::string_view value) {
  auto [it, inserted] = values_.insert_or_assign(std::string(key), StoreValue(std::string(value)));
  notifyWrite(it->first, it->second);
}

bool MemoryStore::has(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void MemoryStore::remove(std::string_view key) {
  auto it = values_.find(key);
  // Erases by iterator, as the lookup takes a string_view without building a std::string.
  if (it != values_.end()) values_.erase(it);
}

std::vector<StoreEntry> MemoryStore::entries() const {
  std::vector<StoreEntry> out;
  out.reserve(values_.size());
  // The map makes the result sorted by key.
  for (const auto& [k, v] : values_) out.push_back({k, v});
  return out;
}

void MemoryStore::clear() {
  values_.clear();
}

}  // namespace sd
