// MeshRenderer: draws a mesh at its object's transform with a list of materials.
//
// Scene fields: "mesh" (a mesh name, see mesh.h; read when the object first
// becomes active, see mesh_name.h), "materials" (list of material
// names, one per sub-mesh), "material" (shorthand for the first one),
// "castShadows", "receiveShadows". The component's enabled flag and its object's
// activity decide whether it draws.
//
// Sub-mesh i draws with the object's own copy of material i if it made one,
// otherwise with material i, otherwise (for OBJ groups) with the material named by
// the group, otherwise with the last material given, otherwise plain white.
#pragma once

#include <memory>
#include <vector>

#include "engine/gfx/live_list.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/mesh_name.h"
#include "engine/object.h"

namespace sd {

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  // A copied object gets its own copies of the per-object materials.
  MeshRenderer(const MeshRenderer& o);

  std::shared_ptr<Mesh> mesh;
  // The scene's "mesh", loaded into `mesh` when the object first becomes active.
  MeshName sceneMesh;
  std::vector<std::shared_ptr<Material>> materials;
  // Scene shorthand for materials[0] (wins over it when set).
  std::shared_ptr<Material> mainMaterial;
  bool castShadows = true;
  bool receiveShadows = true;

  // This object's own copy of material `index`, made on first call from the shared
  // one; changing it changes only this renderer. nullptr when there is no material
  // at that index.
  std::shared_ptr<Material> material(int index = 0);
  // The shared material at `index` (the asset, never the object's copy).
  std::shared_ptr<Material> sharedMaterial(int index = 0) const;
  // Replaces the shared material at `index` (growing the list) and drops the
  // object's copy of it.
  void setSharedMaterial(int index, std::shared_ptr<Material> m);
  // Makes `m` the object's own material at `index` (used as is, not copied).
  void setMaterial(int index, std::shared_ptr<Material> m);
  int materialCount() const;
  bool hasOwnMaterial(int index) const;

  void setMesh(const std::string& name);

  // What sub-mesh `subMesh` draws with (see the header comment); never nullptr.
  const Material& drawMaterial(int subMesh) const;

  void onEnable() override;
  ~MeshRenderer() override { LiveList<MeshRenderer>::remove(this); }
  void onDisable() override { LiveList<MeshRenderer>::remove(this); }

 private:
  std::vector<std::shared_ptr<Material>> own_;
};

}  // namespace sd
