/*
 * Reaches the current engine's source, by reference or as a pointer that may be null, and resolves
 * names afresh on each call, with an empty result when nothing answers.
 */
#include "render/ui/texture_source.h"

#include "engine/engine.h"

namespace sd {

TextureSource& TextureSource::get() { return engine().service<TextureSource>(); }

TextureSource* TextureSource::find() {
  Engine* e = Engine::current();
  return e ? e->findService<TextureSource>() : nullptr;
}

std::optional<UiTexture> TextureSource::find(const std::string& name) const {
  if (auto it = added_.find(name); it != added_.end()) return it->second;
  if (lookup_) return lookup_(name);
  return std::nullopt;
}

}  // namespace sd
