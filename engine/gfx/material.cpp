/*
 * Turns JSON values into colours and materials, throwing on the first value it can't use.
 * parseMaterial walks the entry's members and passes the values to small typed readers; a catch
 * block around that loop puts the material's name in front of whatever they throw. parseColor can
 * also be called alone, and its messages then carry no material name. Keys missing from an entry
 * leave the defaults from Material's own initialisers in place.
 */
#include "engine/gfx/material.h"

#include <stdexcept>

#include "engine/value.h"

namespace sd {

void Material::setTextureOffset(std::string_view property, glm::vec2 offset) {
  if (property.empty() || property == "_MainTex") mainTextureOffset = offset;
}

glm::vec2 Material::textureOffset(std::string_view property) const {
  if (property.empty() || property == "_MainTex") return mainTextureOffset;
  return glm::vec2(0);
}

glm::vec4 parseColor(const Value& v) {
  if (v.isString()) {
    const std::string& s = v.asString();
    // Seven characters means no alpha digits, and alpha then stays at the 1 set below.
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      glm::vec4 c(1);
      // i moves by one digit pair: 0, 2, 4 read characters 1-2, 3-4, 5-6 into components 0, 1, 2.
      // "#ff8000" gives 255, 128, 0, so green becomes 128/255.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        std::string byte = s.substr(i + 1, 2);
        char* end = nullptr;
        long b = std::strtol(byte.c_str(), &end, 16);
        // strtol stops at the first character it can't read, so for a pair like "0g" end falls
        // short of the second digit.
        if (end != byte.c_str() + 2) throw std::runtime_error("bad colour '" + s + "'");
        c[static_cast<int>(i / 2)] = static_cast<float>(b) / 255.0f;
      }
      return c;
    }
    throw std::runtime_error("bad colour '" + s + "' (expected #rrggbb or #rrggbbaa)");
  }
  if (v.isArray() && (v.items().size() == 3 || v.items().size() == 4)) {
    glm::vec4 c(1);
    for (size_t i = 0; i < v.items().size(); ++i) {
      // Numbers are taken as they are, without clamping; three of them leave alpha at 1.
      if (!v.items()[i].isNumber()) throw std::runtime_error("colour components must be numbers");
      c[static_cast<int>(i)] = static_cast<float>(v.items()[i].asNumber());
    }
    return c;
  }
  throw std::runtime_error("a colour is [r,g,b], [r,g,b,a] or \"#rrggbb\"");
}

namespace {

float number(const Value& v, const char* key) {
  if (!v.isNumber()) throw std::runtime_error(std::string("'") + key + "' must be a number");
  return static_cast<float>(v.asNumber());
}

bool boolean(const Value& v, const char* key) {
  if (!v.isBool()) throw std::runtime_error(std::string("'") + key + "' must be true or false");
  return v.asBool();
}

glm::vec2 vec2(const Value& v, const char* key) {
  // A single number fills both axes, so "textureScale": 4 tiles 4 by 4.
  if (v.isNumber()) return glm::vec2(static_cast<float>(v.asNumber()));
  if (!v.isArray() || v.items().size() != 2 || !v.items()[0].isNumber() || !v.items()[1].isNumber())
    throw std::runtime_error(std::string("'") + key + "' must be [x, y]");
  return {static_cast<float>(v.items()[0].asNumber()), static_cast<float>(v.items()[1].asNumber())};
}

}  // namespace

Material parseMaterial(const std::string& name, const Value& entry) {
  if (!entry.isObject()) throw std::runtime_error("material '" + name + "' must be an object");
  Material m;
  m.name = name;
  try {
    for (auto& [key, v] : entry.members()) {
      if (key == "color") m.color = parseColor(v);
      else if (key == "texture") {
        if (!v.isString()) throw std::runtime_error("'texture' must be a name");
        m.texture = v.asString();
      } else if (key == "textureOffset") m.mainTextureOffset = vec2(v, "textureOffset");
      else if (key == "textureScale") m.mainTextureScale = vec2(v, "textureScale");
      else if (key == "emissive") m.emissive = glm::vec3(parseColor(v));
      else if (key == "transparency") m.transparency = number(v, "transparency");
      else if (key == "unlit") m.unlit = boolean(v, "unlit");
      else if (key == "worldUv") m.worldUv = boolean(v, "worldUv");
      else if (key == "smoothness") m.smoothness = number(v, "smoothness");
      else if (key == "sky") {
        if (!v.isObject()) throw std::runtime_error("'sky' must be an object");
        // The object's presence alone makes this a sky; a gradient colour left out keeps its
        // default.
        m.isSky = true;
        if (auto* t = v.get("top")) m.skyTop = glm::vec3(parseColor(*t));
        if (auto* h = v.get("horizon")) m.skyHorizon = glm::vec3(parseColor(*h));
        if (auto* b = v.get("bottom")) m.skyBottom = glm::vec3(parseColor(*b));
      } else if (key.starts_with("_")) {
        // "_comment" and similar notes are allowed
      } else {
        // Throwing here makes a misspelt key an error instead of a setting that silently does
        // nothing.
        throw std::runtime_error("unknown key '" + key + "'");
      }
    }
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("material '" + name + "': " + e.what());
  }
  // Checked after the loop, outside the try block, so the message has to add the material's name
  // itself.
  if (m.transparency < 0 || m.transparency > 1)
    throw std::runtime_error("material '" + name + "': transparency must be within 0..1");
  return m;
}

}  // namespace sd
