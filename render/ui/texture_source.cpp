#include "render/ui/texture_source.h"

namespace sd {

TextureSource& TextureSource::get() {
  static TextureSource s;
  return s;
}

std::optional<UiTexture> TextureSource::find(const std::string& name) const {
  if (auto it = added_.find(name); it != added_.end()) return it->second;
  if (lookup_) return lookup_(name);
  return std::nullopt;
}

}  // namespace sd
