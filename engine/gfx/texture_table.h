// Textures made by the renderer that other parts draw by name: render targets
// (the minimap camera's targetTexture) and the named textures of materials.
// Plain data (GL object names as integers), so the UI can look them up without
// knowing the renderer: engine().service<TextureTable>().find("MiniMap").
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace sd {

class Engine;

struct NamedTexture {
  uint32_t glTexture = 0;  // an OpenGL texture name (GL_TEXTURE_2D)
  int width = 0;
  int height = 0;
  // Rows run bottom to top (render targets): flip v when drawing.
  bool flippedV = false;
};

class TextureTable {
 public:
  TextureTable() = default;
  explicit TextureTable(Engine&) {}
  void set(const std::string& name, NamedTexture t) { textures_[name] = t; }
  void remove(const std::string& name) { textures_.erase(name); }
  // nullptr when no texture of that name exists (yet).
  const NamedTexture* find(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : &it->second;
  }
  void clear() { textures_.clear(); }

 private:
  std::unordered_map<std::string, NamedTexture> textures_;
};

}  // namespace sd
