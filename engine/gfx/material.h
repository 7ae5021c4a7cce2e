// Materials: how a surface looks (colour, texture, glow, transparency), shared by
// every renderer that names it.
//
// Materials are named assets defined in content/materials.json and served by
// sd::Assets (Assets::get().find<Material>("road")); an unknown name is an error.
// A renderer that changes its look asks MeshRenderer::material() for its own copy,
// so the shared asset (and every other object using it) stays as it was.
//
// materials.json maps names to entries; every key is optional:
//   "road": {"color": [0.3,0.3,0.32], "texture": "asphalt", "textureScale": [1,8],
//            "emissive": [0,0,0], "transparency": 0, "unlit": false,
//            "worldUv": false, "smoothness": 0.2}
//   "sky_sunset": {"sky": {"top": [..], "horizon": [..], "bottom": [..]}}
// Colours are 3 or 4 numbers in 0..1, or "#rrggbb" / "#rrggbbaa" strings.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace sd {

class Value;

struct Material {
  std::string name;
  // Base colour; alpha multiplies with (1 - transparency).
  glm::vec4 color{1.0f};
  // Texture name: a procedural texture ("checker", "asphalt", "grass", "stripes",
  // "road", "dirt", "sand", "bricks", "wood", "water", "metal", "noise", "white") or ""
  // for none. The texture is multiplied by the colour.
  std::string texture;
  // Offset and tiling of the main texture (the scrolling belts, signs and water
  // move the offset every frame; texture wrapping repeats it).
  glm::vec2 mainTextureOffset{0.0f};
  glm::vec2 mainTextureScale{1.0f};
  // Added light, independent of the sun (lamps, signs, nitro flame).
  glm::vec3 emissive{0.0f};
  // 0 opaque .. 1 invisible; transparent surfaces are drawn after opaque ones, unsorted
  // inside one batch, and cast no shadow.
  float transparency = 0.0f;
  // Ignores lighting and fog: the surface shows exactly its colour (UI-ish props, tests).
  bool unlit = false;
  // Texture coordinates from the world X/Z position instead of the mesh: ground and
  // roads tile evenly whatever the object's scale.
  bool worldUv = false;
  // Strength of the sun's highlight, 0..1.
  float smoothness = 0.15f;

  // When used as a scene's sky (RenderSettings::skybox): a vertical gradient.
  bool isSky = false;
  glm::vec3 skyTop{0.25f, 0.5f, 0.9f};
  glm::vec3 skyHorizon{0.75f, 0.85f, 0.95f};
  glm::vec3 skyBottom{0.45f, 0.5f, 0.55f};

  // The offset of a named texture property; "_MainTex" (and "") is the main texture,
  // the only one this renderer has. Other names are ignored.
  void setTextureOffset(std::string_view property, glm::vec2 offset);
  glm::vec2 textureOffset(std::string_view property = "_MainTex") const;

  // Final alpha.
  float alpha() const { return color.a * (1.0f - transparency); }
  bool transparent() const { return alpha() < 0.999f; }
};

// Reads one entry of materials.json. Throws std::runtime_error naming the key.
Material parseMaterial(const std::string& name, const Value& entry);

// Reads a colour value: [r,g,b], [r,g,b,a] or "#rrggbb[aa]". Throws std::runtime_error.
glm::vec4 parseColor(const Value& v);

}  // namespace sd
