/*
 * Chooses the material for each sub-mesh from two lists that share one index: the shared assets in
 * `materials`, with `mainMaterial` standing in for slot 0, and this object's private materials in
 * `own_`. A null slot in either list means unset, and drawMaterial falls through such slots until
 * it has something to draw with. Enabling resolves the pending scene mesh first and then enters
 * the renderer in LiveList.
 */
#include "engine/gfx/mesh_renderer.h"

#include <unordered_map>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Component(o),
      mesh(o.mesh),
      sceneMesh(o.sceneMesh),
      materials(o.materials),
      mainMaterial(o.mainMaterial),
      castShadows(o.castShadows),
      receiveShadows(o.receiveShadows) {
  own_.reserve(o.own_.size());
  // Null slots are copied as null, so each private material keeps its sub-mesh index.
  for (auto& m : o.own_) own_.push_back(m ? std::make_shared<Material>(*m) : nullptr);
}

// An upper bound for indices, not a number of usable materials: null slots count too. With only
// `mainMaterial` set and a private material at index 2, the result is 3.
int MeshRenderer::materialCount() const {
  auto n = static_cast<int>(materials.size());
  if (mainMaterial && n == 0) n = 1;
  return std::max(n, static_cast<int>(own_.size()));
}

std::shared_ptr<Material> MeshRenderer::sharedMaterial(int index) const {
  if (index < 0) return nullptr;
  if (index == 0 && mainMaterial) return mainMaterial;
  if (index < static_cast<int>(materials.size())) return materials[static_cast<size_t>(index)];
  return nullptr;
}

bool MeshRenderer::hasOwnMaterial(int index) const {
  return index >= 0 && index < static_cast<int>(own_.size()) && own_[static_cast<size_t>(index)];
}

std::shared_ptr<Material> MeshRenderer::material(int index) {
  if (index < 0) return nullptr;
  if (hasOwnMaterial(index)) return own_[static_cast<size_t>(index)];
  auto shared = sharedMaterial(index);
  if (!shared) return nullptr;
  // From here on the copy is independent: later edits to the shared material do not reach it, and
  // further calls return this same copy.
  auto copy = std::make_shared<Material>(*shared);
  copy->name = shared->name + " (instance)";
  setMaterial(index, copy);
  return copy;
}

void MeshRenderer::setMaterial(int index, std::shared_ptr<Material> m) {
  if (index < 0) return;
  // Growing fills the gap with null, which hasOwnMaterial reports as no private material.
  if (static_cast<int>(own_.size()) <= index) own_.resize(static_cast<size_t>(index) + 1);
  own_[static_cast<size_t>(index)] = std::move(m);
}

void MeshRenderer::setSharedMaterial(int index, std::shared_ptr<Material> m) {
  if (index < 0) return;
  // Left set, `mainMaterial` would keep hiding the new materials[0] in sharedMaterial.
  if (index == 0 && mainMaterial) mainMaterial = nullptr;
  if (static_cast<int>(materials.size()) <= index) materials.resize(static_cast<size_t>(index) + 1);
  materials[static_cast<size_t>(index)] = std::move(m);
  if (hasOwnMaterial(index)) own_[static_cast<size_t>(index)] = nullptr;
}

void MeshRenderer::onEnable() {
  loadSceneMesh(sceneMesh, mesh, gameObject().path());
  LiveList<MeshRenderer>::add(this);
}

void MeshRenderer::setMesh(const std::string& name) { mesh = Assets::get().find<Mesh>(name); }

namespace {
// The materials named by mesh groups (OBJ "usemtl"), null where there is none.
struct GroupMaterials {
  explicit GroupMaterials(Engine&) {}
  std::unordered_map<std::string, std::shared_ptr<Material>> byGroup;
};
}  // namespace

const Material& MeshRenderer::drawMaterial(int subMesh) const {
  static const Material white;
  if (hasOwnMaterial(subMesh)) return *own_[static_cast<size_t>(subMesh)];
  if (auto m = sharedMaterial(subMesh)) return *m;
  if (mesh && subMesh >= 0 && subMesh < static_cast<int>(mesh->subMeshes.size())) {
    const std::string& group = mesh->subMeshes[static_cast<size_t>(subMesh)].materialName;
    if (!group.empty()) {
      // Looked up once per name and engine; a group without a material falls through.
      auto& byGroup = engine().service<GroupMaterials>().byGroup;
      auto it = byGroup.find(group);
      if (it == byGroup.end()) {
        std::shared_ptr<Material> found;
        try {
          found = Assets::get().find<Material>(group);
        } catch (const std::exception&) {
        }
        // A failed lookup is stored as null too, so a group without a material does not search and
        // throw again on each draw.
        it = byGroup.emplace(group, found).first;
      }
      if (it->second) return *it->second;
    }
  }
  // Goes backwards to find the last slot that holds something. With materials {a, null} and
  // sub-mesh 5, slot 1 is skipped and a is used.
  for (int i = materialCount() - 1; i >= 0; --i) {
    if (hasOwnMaterial(i)) return *own_[static_cast<size_t>(i)];
    if (auto m = sharedMaterial(i)) return *m;
  }
  return white;
}

SD_COMPONENT(MeshRenderer) {
  // Bound to the name, not to `mesh`, so loading a scene stores only text and onEnable does the
  // parsing.
  t.field("mesh", &MeshRenderer::sceneMesh);
  t.field("materials", &MeshRenderer::materials);
  t.field("material", &MeshRenderer::mainMaterial);
  t.field("castShadows", &MeshRenderer::castShadows);
  t.field("receiveShadows", &MeshRenderer::receiveShadows);
}

}  // namespace sd
