// Meshes as plain data: vertices, triangles and sub-meshes, no GPU state.
//
// Mesh assets come from sd::Assets (Assets::get().find<Mesh>(name)):
//   primitives by name, all centred on the origin:
//     "box"      1 x 1 x 1
//     "plane"    1 x 1 in X/Z, facing +Y (scale it to size)
//     "wedge"    a ramp in the unit cube: height 0 at z = -0.5 rising to 1 at z = +0.5
//     "cylinder" diameter 1, height 1, axis Y
//     "cone"     diameter 1, height 1, apex at +Y
//     "sphere"   diameter 1
//     "capsule"  diameter 1, height 2, axis Y
//   otherwise content/models/<name>.obj. Unknown names are an error.
// Triangles wind so that the cross product (b - a) x (c - a) points out of the
// surface. An OBJ's `usemtl` groups become sub-meshes; sub-mesh i draws with the
// renderer's material i, or with the material named by its group when the renderer
// has none for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace sd {

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};
};

struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  std::string materialName;  // the OBJ group's material, "" for primitives
};

struct Mesh {
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> subMeshes;
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
  // Makes this mesh's vertices and indices again, the same ones (the asset
  // provider sets it for primitives and models). Without it the arrays are never
  // let go.
  std::function<Mesh()> remake;

  // Both stay right while the arrays are let go.
  size_t vertexCount() const { return released_ ? releasedVertices_ : vertices.size(); }
  size_t triangleCount() const { return (released_ ? releasedIndices_ : indices.size()) / 3; }
  // Recomputes the bounds from the vertices.
  void computeBounds();

  // A mesh on the GPU needs no copy here while nothing reads it: the renderer lets
  // a big one go after uploading it (name, sub-meshes, bounds and counts stay).
  // False, and nothing let go, without `remake`.
  bool releaseData();
  // Whether the arrays are let go: whoever reads them calls restoreData first.
  bool dataReleased() const { return released_; }
  // The arrays back (made again by `remake`) after releaseData; nothing otherwise.
  void restoreData();

 private:
  bool released_ = false;
  size_t releasedVertices_ = 0, releasedIndices_ = 0;
};

// Built-in shapes (see the list above); `segments` around the axis for round ones.
Mesh makeBox();
Mesh makePlane(int divisions = 1);
Mesh makeWedge();
Mesh makeCylinder(int segments = 16);
Mesh makeCone(int segments = 16);
Mesh makeSphere(int segments = 16, int rings = 10);
Mesh makeCapsule(int segments = 16, int rings = 8);
// The primitive called `name`; false when there is none.
bool makePrimitive(const std::string& name, Mesh& out);

// Parses Wavefront OBJ text: v, vt, vn, f (v, v/vt, v//vn, v/vt/vn; negative
// indices; polygons are fanned into triangles), usemtl; o, g, s and mtllib are
// ignored. Faces without normals are shaded flat. Throws std::runtime_error
// "<label>:<line>: <what>" on bad input (an index out of range, a face of fewer
// than three corners, a malformed number).
Mesh parseObj(const std::string& text, const std::string& label = "obj");

}  // namespace sd
