#include "engine/assets.h"

namespace sd {

Assets& Assets::get() {
  static Assets a;
  return a;
}

std::shared_ptr<void> Assets::findRaw(std::type_index t, const std::string& name) {
  auto& slot = types_[t];
  auto it = slot.cache.find(name);
  if (it != slot.cache.end()) return it->second;
  if (!slot.provider) throw std::runtime_error("no asset '" + name + "' (no provider for its type)");
  std::shared_ptr<void> a = slot.provider(name);
  if (!a) throw std::runtime_error("no asset named '" + name + "'");
  slot.cache[name] = a;
  return a;
}

}  // namespace sd
