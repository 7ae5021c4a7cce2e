/*
 * Serves a named asset from the cache of its type, or has the type's provider make it on a miss;
 * only a success is cached, so a failed name is tried again.
 */
#include "engine/assets.h"

#include "engine/engine.h"

namespace sd {

Assets& Assets::get() { return engine().service<Assets>(); }

std::unordered_map<std::type_index, Assets::Provider>& Assets::providers() {
  // Built on first call, so a provider registered during static initialisation finds a live table.
  static std::unordered_map<std::type_index, Provider> table;
  return table;
}

std::shared_ptr<void> Assets::findRaw(std::type_index t, const std::string& name) {
  auto& cache = cache_[t];
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  auto p = providers().find(t);
  if (p == providers().end() || !p->second)
    throw std::runtime_error("no asset '" + name + "' (no provider for its type)");
  std::shared_ptr<void> a = p->second(name);
  if (!a) throw std::runtime_error("no asset named '" + name + "'");
  cache[name] = a;
  return a;
}

}  // namespace sd
