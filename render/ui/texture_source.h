// Textures the UI can show by name (Image::texture, immediate-mode drawing).
//
// The UI does not own 3D resources: the 3D renderer installs a lookup that
// answers for its textures and render targets ("minimap"), and anyone may add
// a named texture they own. Lookups happen every frame while something shows
// the name, so keep them cheap. Main thread only, one GL context per process;
// one source per engine (a service).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace sd {

class Engine;

struct UiTexture {
  unsigned glTexture = 0;  // a GL_TEXTURE_2D name in the current context
  int width = 0, height = 0;
  // Rows stored bottom-up (render targets): drawn flipped so they read upright.
  bool flipV = false;
};

class TextureSource {
 public:
  using Lookup = std::function<std::optional<UiTexture>(const std::string& name)>;

  explicit TextureSource(Engine&) {}
  // The current engine's source, which the UI renderer asks.
  static TextureSource& get();
  // The same, or null without a live engine (teardown).
  static TextureSource* find();

  // The 3D renderer's lookup (replaces any earlier one; an empty function clears it).
  void setLookup(Lookup fn) { lookup_ = std::move(fn); }
  // A texture owned by the caller, under a name; it must outlive its registration.
  void add(const std::string& name, UiTexture t) { added_[name] = t; }
  void remove(const std::string& name) { added_.erase(name); }
  // Added textures first, then the lookup.
  std::optional<UiTexture> find(const std::string& name) const;

 private:
  Lookup lookup_;
  std::unordered_map<std::string, UiTexture> added_;
};

}  // namespace sd
