// Installs the Material and Mesh providers when the graphics module loads, so any
// program that links it can name materials and meshes in scenes.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/mesh_name.h"
#include "engine/value.h"

namespace sd {
namespace {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path contentDir() {
  if (Engine* e = Engine::current()) return e->contentDir();
  return defaultContentDir();
}

// The engine's materials.json, read on the first material asked for.
struct MaterialTable {
  explicit MaterialTable(Engine&) {}
  std::shared_ptr<Value> table;
};

std::shared_ptr<Material> provideMaterial(const std::string& name) {
  auto path = contentDir() / "materials.json";
  auto& table = engine().service<MaterialTable>().table;
  if (!table) {
    if (!std::filesystem::exists(path))
      throw std::runtime_error("no material '" + name + "': " + path.string() + " is missing");
    try {
      table = std::make_shared<Value>(parseJson(readFile(path)));
    } catch (const std::exception& e) {
      throw std::runtime_error(path.string() + ": " + e.what());
    }
    if (!table->isObject()) throw std::runtime_error(path.string() + ": expected an object of materials");
  }
  const Value* entry = table->get(name);
  if (!entry) throw std::runtime_error("unknown material '" + name + "' (not in materials.json)");
  return std::make_shared<Material>(parseMaterial(name, *entry));
}

std::shared_ptr<Mesh> provideMesh(const std::string& name) {
  auto m = std::make_shared<Mesh>();
  if (makePrimitive(name, *m)) {
    m->remake = [name] {
      Mesh again;
      makePrimitive(name, again);
      return again;
    };
    return m;
  }
  auto path = contentDir() / "models" / (name + ".obj");
  if (!meshExists(name))
    throw std::runtime_error("unknown mesh '" + name + "' (no primitive and no models/" + name + ".obj)");
  *m = parseObj(readFile(path), "models/" + name + ".obj");
  m->name = name;
  if (m->indices.empty()) throw std::runtime_error("mesh '" + name + "' has no faces");
  // Read again from the same file; one changed or gone meanwhile leaves it empty
  // (drawn from the GPU's copy, no collider built) rather than failing later.
  m->remake = [path, name] {
    try {
      return parseObj(readFile(path), "models/" + name + ".obj");
    } catch (const std::exception& e) {
      logError("mesh '" + name + "' cannot be read again: " + e.what());
      return Mesh{};
    }
  };
  return m;
}

}  // namespace

bool meshExists(const std::string& name) {
  Mesh probe;
  if (makePrimitive(name, probe)) return true;
  return name.find("..") == std::string::npos && std::filesystem::exists(contentDir() / "models" / (name + ".obj"));
}

void loadSceneMesh(MeshName& pending, std::shared_ptr<Mesh>& mesh, const std::string& where) {
  if (pending.name.empty()) return;
  std::string name = std::move(pending.name);
  pending.name.clear();
  if (mesh) return;
  try {
    mesh = Assets::get().find<Mesh>(name);
  } catch (const std::exception& e) {
    logError("mesh of '" + where + "': " + e.what());
  }
}

namespace {

[[maybe_unused]] const bool installed = [] {
  Assets::setProvider<Material>(provideMaterial);
  Assets::setProvider<Mesh>(provideMesh);
  return true;
}();

}  // namespace
}  // namespace sd
