// A mesh named in a scene ("mesh" of MeshRenderer and Collider), parsed when its
// object first becomes active rather than when the scene loads. A race scene holds
// every track and shows one: the others' models are never read.
//
// Loading still checks the name: an unknown mesh (no primitive and no
// models/<name>.obj) is a load error. A model that fails to parse on activation is
// logged and leaves the component without a mesh.
#pragma once

#include <memory>
#include <string>

#include "engine/gfx/mesh.h"
#include "engine/registry.h"

namespace sd {

struct MeshName {
  std::string name;  // "" when the scene names none (or it has been loaded)
};

// Whether `name` is a primitive or a model file of the current content folder.
bool meshExists(const std::string& name);

// Sets `mesh` from the pending scene name, if any and `mesh` is still unset; the
// name is used up either way, so code that later clears `mesh` keeps it cleared.
// `where` names the object in the error logged when the model does not parse.
void loadSceneMesh(MeshName& pending, std::shared_ptr<Mesh>& mesh, const std::string& where);

template <>
struct FieldCodec<MeshName> {
  static void read(MeshName& out, const Value& v, LoadContext&) {
    if (v.isNull()) {
      out.name.clear();
      return;
    }
    if (!v.isString()) detail::wrongType(v, "mesh name");
    if (!meshExists(v.asString()))
      throw LoadError("unknown mesh '" + v.asString() + "' (no primitive and no models/" + v.asString() + ".obj)");
    out.name = v.asString();
  }
};

}  // namespace sd
