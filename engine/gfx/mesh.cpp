/*
 * Builds triangle meshes, either from formulas for the primitive shapes or by parsing OBJ text.
 * The primitives add triangles through flatTri and smoothTri, which choose the winding from the
 * normals, so callers may list corners in either direction; finish then closes the mesh with one
 * submesh and its bounds. parseObj instead keeps the file's corner order and opens a submesh per
 * material change. A mesh that has a remake function can also drop its arrays and build them again
 * later.
 */
#include "engine/gfx/mesh.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace sd {

namespace {

constexpr float kPi = 3.14159265358979f;

// Appends a flat triangle, wound so that its cross product agrees with `n`.
void flatTri(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 n, glm::vec2 ua,
             glm::vec2 ub, glm::vec2 uc) {
  // A negative dot product means the corners run the wrong way round for n. Swapping two corners
  // flips the winding, and their texture coordinates must move with them.
  if (glm::dot(glm::cross(b - a, c - a), n) < 0) {
    std::swap(b, c);
    std::swap(ub, uc);
  }
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({a, n, ua});
  m.vertices.push_back({b, n, ub});
  m.vertices.push_back({c, n, uc});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// The corners must go round the edge in order, because the quad is split along the p0-p2 diagonal.
// Both halves get their own vertices, six in all.
void flatQuad(Mesh& m, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 n) {
  flatTri(m, p0, p1, p2, n, {0, 0}, {1, 0}, {1, 1});
  flatTri(m, p0, p2, p3, n, {0, 0}, {1, 1}, {0, 1});
}

// Appends an indexed triangle of smooth vertices, wound by their average normal.
void smoothTri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
  const auto& va = m.vertices[a];
  const auto& vb = m.vertices[b];
  const auto& vc = m.vertices[c];
  glm::vec3 cr = glm::cross(vb.position - va.position, vc.position - va.position);
  // The limit applies to a squared length. A plain test for zero would miss the bottom pole, where
  // sin(kPi) in float is tiny but not exactly 0.
  if (glm::dot(cr, cr) < 1e-14f) return;  // degenerate (a pole)
  // Only the sign matters, so the summed normals needn't be normalised.
  if (glm::dot(cr, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// Call this after the last triangle: the single submesh takes the index count as it stands now.
// Its empty material name leaves the choice open.
void finish(Mesh& m, const char* name) {
  m.name = name;
  m.subMeshes = {SubMesh{0, static_cast<uint32_t>(m.indices.size()), ""}};
  m.computeBounds();
}

// Latitude-longitude sphere of radius 0.5; the upper half is raised by `stretch`
// and the lower half lowered by it (a capsule when stretch > 0).
Mesh roundBody(int segments, int rings, float stretch, const char* name) {
  Mesh m;
  rings = std::max(rings, 2);
  // For example, 5 rings become 6, which puts ring 3 exactly on the equator.
  if (rings % 2) ++rings;  // an equator ring so a capsule can split there
  for (int r = 0; r <= rings; ++r) {
    float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);  // 0 at the top
    float y = 0.5f * std::cos(phi), rad = 0.5f * std::sin(phi);
    // A capsule emits its equator row twice, once raised and once lowered, and the band between
    // the two is the straight side. With stretch 0.5 the rows sit at y = 0.5 and -0.5, and the
    // poles at 1 and -1.
    for (int half = 0; half < (stretch > 0 && r == rings / 2 ? 2 : 1); ++half) {
      float offset = stretch > 0 ? (r < rings / 2 || (r == rings / 2 && half == 0) ? stretch : -stretch) : 0;
      // The last column repeats the first position with u = 1. Without it the final strip would
      // run the texture backwards from nearly 1 to 0.
      for (int s = 0; s <= segments; ++s) {
        float th = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        glm::vec3 n(std::cos(th) * std::sin(phi), std::cos(phi), std::sin(th) * std::sin(phi));
        Vertex v;
        v.position = {rad * std::cos(th), y + offset, rad * std::sin(th)};
        v.normal = glm::normalize(n);
        v.uv = {static_cast<float>(s) / static_cast<float>(segments),
                1.0f - static_cast<float>(r) / static_cast<float>(rings)};
        m.vertices.push_back(v);
      }
    }
  }
  auto row = static_cast<uint32_t>(segments + 1);
  // Counted from the vertices because a capsule has one row more than a sphere with the same
  // rings.
  auto nrows = static_cast<uint32_t>(m.vertices.size()) / row;
  for (uint32_t r = 0; r + 1 < nrows; ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // a and b are neighbours on the upper row, c and d lie below them.
      uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      smoothTri(m, a, c, b);
      smoothTri(m, b, c, d);
    }
  finish(m, name);
  return m;
}

}  // namespace

// Frees the arrays only when remake can rebuild them, and otherwise returns false with the mesh
// unchanged. A second call returns early, so the saved counts aren't overwritten with zeros.
bool Mesh::releaseData() {
  if (released_) return true;
  if (!remake) return false;
  releasedVertices_ = vertices.size();
  releasedIndices_ = indices.size();
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<Vertex>().swap(vertices);
  std::vector<uint32_t>().swap(indices);
  released_ = true;
  return true;
}

// Takes only vertices and indices from the rebuilt mesh. Submeshes and bounds were never dropped,
// so remake must produce the same index layout or the submesh ranges no longer fit.
void Mesh::restoreData() {
  if (!released_) return;
  Mesh again = remake();
  vertices = std::move(again.vertices);
  indices = std::move(again.indices);
  released_ = false;
}

void Mesh::computeBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = glm::vec3(0);
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the bounds of a mesh that
  // lies away from it.
  boundsMin = boundsMax = vertices[0].position;
  for (auto& v : vertices) {
    boundsMin = glm::min(boundsMin, v.position);
    boundsMax = glm::max(boundsMax, v.position);
  }
}

Mesh makeBox() {
  Mesh m;
  struct Face {
    glm::vec3 n, u, v;
  };
  // Each face is its outward normal and two axes lying in the face. Faces share no vertices, so
  // the edges stay sharp.
  const Face faces[] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  for (auto& f : faces) {
    // For the +X face, c is (0.5, 0, 0) and the first corner, c - u - v, is (0.5, -0.5, 0.5).
    glm::vec3 c = f.n * 0.5f, u = f.u * 0.5f, v = f.v * 0.5f;
    flatQuad(m, c - u - v, c + u - v, c + u + v, c - u + v, f.n);
  }
  finish(m, "box");
  return m;
}

Mesh makePlane(int divisions) {
  Mesh m;
  // Zero or less would divide by zero below. One division gives 4 vertices and 2 triangles.
  divisions = std::max(divisions, 1);
  auto row = static_cast<uint32_t>(divisions + 1);
  for (int z = 0; z <= divisions; ++z)
    for (int x = 0; x <= divisions; ++x) {
      float fx = static_cast<float>(x) / static_cast<float>(divisions);
      float fz = static_cast<float>(z) / static_cast<float>(divisions);
      m.vertices.push_back({{fx - 0.5f, 0, fz - 0.5f}, {0, 1, 0}, {fx, fz}});
    }
  for (uint32_t z = 0; z < static_cast<uint32_t>(divisions); ++z)
    for (uint32_t x = 0; x < static_cast<uint32_t>(divisions); ++x) {
      // a + 1 is the next vertex along X, and a + row the next along Z.
      uint32_t a = z * row + x;
      smoothTri(m, a, a + 1, a + row + 1);
      smoothTri(m, a, a + row + 1, a + row);
    }
  finish(m, "plane");
  return m;
}

Mesh makeWedge() {
  Mesh m;
  const float h = 0.5f;
  glm::vec3 b0(-h, -h, -h), b1(h, -h, -h), b2(h, -h, h), b3(-h, -h, h);  // bottom
  glm::vec3 t2(h, h, h), t3(-h, h, h);                                    // top back edge
  flatQuad(m, b0, b1, b2, b3, {0, -1, 0});
  flatQuad(m, b3, b2, t2, t3, {0, 0, 1});
  // The slope climbs from the bottom edge at z = -0.5 to the top edge at z = 0.5, direction (0, 1,
  // 1), so (0, 1, -1) is perpendicular to it.
  flatQuad(m, b0, b1, t2, t3, glm::normalize(glm::vec3(0, 1, -1)));
  flatTri(m, b1, b2, t2, {1, 0, 0}, {0, 0}, {1, 0}, {1, 1});
  flatTri(m, b0, b3, t3, {-1, 0, 0}, {1, 0}, {0, 0}, {0, 1});
  finish(m, "wedge");
  return m;
}

Mesh makeCylinder(int segments) {
  Mesh m;
  segments = std::max(segments, 3);
  const float h = 0.5f;
  auto ring = [&](int s) {
    float th = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    return glm::vec3(std::cos(th), 0, std::sin(th));
  };
  // Columns are pushed as bottom then top, so column s starts at index 2 * s. The extra last
  // column closes the texture seam.
  for (int s = 0; s <= segments; ++s) {
    glm::vec3 d = ring(s);
    float u = static_cast<float>(s) / static_cast<float>(segments);
    m.vertices.push_back({d * 0.5f + glm::vec3(0, -h, 0), d, {u, 0}});
    m.vertices.push_back({d * 0.5f + glm::vec3(0, h, 0), d, {u, 1}});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    uint32_t a = 2 * s;
    smoothTri(m, a, a + 2, a + 3);
    smoothTri(m, a, a + 3, a + 1);
  }
  // The caps can't reuse the side's vertices, whose normals point outwards instead of up or down.
  for (int s = 0; s < segments; ++s) {
    glm::vec3 d0 = ring(s) * 0.5f, d1 = ring(s + 1) * 0.5f;
    // Maps the disc's -0.5..0.5 onto 0..1, with the centre at (0.5, 0.5).
    auto uv = [](glm::vec3 p) { return glm::vec2(p.x + 0.5f, p.z + 0.5f); };
    glm::vec3 top(0, h, 0), bot(0, -h, 0);
    flatTri(m, top, top + d0, top + d1, {0, 1, 0}, {0.5f, 0.5f}, uv(d0), uv(d1));
    flatTri(m, bot, bot + d0, bot + d1, {0, -1, 0}, {0.5f, 0.5f}, uv(d0), uv(d1));
  }
  finish(m, "cylinder");
  return m;
}

Mesh makeCone(int segments) {
  Mesh m;
  segments = std::max(segments, 3);
  const float h = 0.5f;
  auto dir = [&](float s) {
    float th = 2 * kPi * s / static_cast<float>(segments);
    return glm::vec3(std::cos(th), 0, std::sin(th));
  };
  glm::vec3 apex(0, h, 0), bot(0, -h, 0);
  for (int s = 0; s < segments; ++s) {
    auto fs = static_cast<float>(s);
    glm::vec3 d0 = dir(fs), d1 = dir(fs + 1), dm = dir(fs + 0.5f);
    // With radius 0.5 and height 1 the side runs along (-0.5, 1) from rim to apex; (1, 0.5) is
    // perpendicular, as -0.5 + 0.5 = 0.
    auto side = [](glm::vec3 d) { return glm::normalize(glm::vec3(d.x, 0.5f, d.z)); };
    auto base = static_cast<uint32_t>(m.vertices.size());
    float u0 = fs / static_cast<float>(segments), u1 = (fs + 1) / static_cast<float>(segments);
    m.vertices.push_back({bot + d0 * 0.5f, side(d0), {u0, 0}});
    m.vertices.push_back({bot + d1 * 0.5f, side(d1), {u1, 0}});
    // Every segment has its own apex vertex, since a shared one could hold just one normal. Normal
    // and u are taken halfway between the two rim corners.
    m.vertices.push_back({apex, side(dm), {(u0 + u1) / 2, 1}});
    smoothTri(m, base, base + 1, base + 2);
    auto uv = [](glm::vec3 p) { return glm::vec2(p.x + 0.5f, p.z + 0.5f); };
    flatTri(m, bot, bot + d0 * 0.5f, bot + d1 * 0.5f, {0, -1, 0}, {0.5f, 0.5f}, uv(d0 * 0.5f),
            uv(d1 * 0.5f));
  }
  finish(m, "cone");
  return m;
}

Mesh makeSphere(int segments, int rings) { return roundBody(std::max(segments, 3), rings, 0, "sphere"); }

Mesh makeCapsule(int segments, int rings) {
  return roundBody(std::max(segments, 3), rings, 0.5f, "capsule");
}

// Returns false and leaves out untouched when the name isn't a primitive.
bool makePrimitive(const std::string& name, Mesh& out) {
  if (name == "box" || name == "cube") out = makeBox();
  else if (name == "plane") out = makePlane();
  else if (name == "wedge" || name == "ramp") out = makeWedge();
  else if (name == "cylinder") out = makeCylinder();
  else if (name == "cone") out = makeCone();
  else if (name == "sphere") out = makeSphere();
  else if (name == "capsule") out = makeCapsule();
  else return false;
  // Replaces the name set by finish, so a mesh asked for as "cube" is called "cube" and not "box".
  out.name = name;
  return true;
}

// --- OBJ -----------------------------------------------------------------------

namespace {

// Carries the line number from the helpers up to parseObj, which adds the label and rethrows it as
// a std::runtime_error.
struct ObjError {
  int line;
  std::string what;
};

float parseFloat(std::string_view s, int line) {
  float v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole token must be used up, so "1.5x" is an error and not 1.5.
  if (ec != std::errc() || p != s.data() + s.size())
    throw ObjError{line, "bad number '" + std::string(s) + "'"};
  return v;
}

// Converts an OBJ index to a zero-based one, or -1 when the field is empty. OBJ counts from 1, and
// negative numbers count back from the latest entry: with 8 defined, 3 gives 2 and -1 gives 7. As
// count is what has been read so far, a face can't refer to later entries.
int parseIndex(std::string_view s, int line, size_t count, const char* what) {
  if (s.empty()) return -1;
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size())
    throw ObjError{line, "bad " + std::string(what) + " index '" + std::string(s) + "'"};
  long idx = v > 0 ? v - 1 : static_cast<long>(count) + v;
  if (v == 0 || idx < 0 || idx >= static_cast<long>(count))
    throw ObjError{line, std::string(what) + " index " + std::to_string(v) + " out of range (" +
                             std::to_string(count) + " defined)"};
  return static_cast<int>(idx);
}

// The pieces are views into s and live only as long as its text. Treating '\r' as a blank lets
// files with CRLF line ends parse.
std::vector<std::string_view> splitWs(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

Mesh parseObj(const std::string& text, const std::string& label) {
  Mesh m;
  m.name = label;
  std::vector<glm::vec3> pos, nrm;
  std::vector<glm::vec2> tex;
  std::map<std::tuple<int, int, int>, uint32_t> shared;  // smooth corners reused
  std::string currentMaterial;
  auto startSub = [&](const std::string& mat) {
    // A submesh without triangles is renamed instead of left behind, so two usemtl lines in a row
    // make one submesh.
    if (!m.subMeshes.empty() && m.subMeshes.back().indexCount == 0) {
      m.subMeshes.back().materialName = mat;
      return;
    }
    m.subMeshes.push_back({static_cast<uint32_t>(m.indices.size()), 0, mat});
  };
  try {
    std::istringstream in(text);
    std::string lineText;
    int lineNo = 0;
    while (std::getline(in, lineText)) {
      ++lineNo;
      auto hash = lineText.find('#');
      // When there is no '#', hash is npos and substr keeps the whole line.
      auto tok = splitWs(std::string_view(lineText).substr(0, hash));
      if (tok.empty()) continue;
      auto kw = tok[0];
      if (kw == "v") {
        if (tok.size() < 4) throw ObjError{lineNo, "vertex needs three coordinates"};
        pos.push_back({parseFloat(tok[1], lineNo), parseFloat(tok[2], lineNo), parseFloat(tok[3], lineNo)});
      } else if (kw == "vn") {
        if (tok.size() < 4) throw ObjError{lineNo, "normal needs three coordinates"};
        glm::vec3 n(parseFloat(tok[1], lineNo), parseFloat(tok[2], lineNo), parseFloat(tok[3], lineNo));
        // A zero-length normal can't be normalised, so it becomes straight up.
        nrm.push_back(glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0));
      } else if (kw == "vt") {
        if (tok.size() < 3) throw ObjError{lineNo, "texture coordinate needs two numbers"};
        tex.push_back({parseFloat(tok[1], lineNo), parseFloat(tok[2], lineNo)});
      } else if (kw == "usemtl") {
        currentMaterial = tok.size() > 1 ? std::string(tok[1]) : "";
        startSub(currentMaterial);
      } else if (kw == "f") {
        if (tok.size() < 4) throw ObjError{lineNo, "face needs at least three corners"};
        // Faces before the first usemtl still need a submesh to count into; its material name is
        // empty.
        if (m.subMeshes.empty()) startSub(currentMaterial);
        struct Corner {
          int v, t, n;
        };
        std::vector<Corner> cs;
        for (size_t i = 1; i < tok.size(); ++i) {
          auto part = tok[i];
          auto s1 = part.find('/');
          // Corners come as "5", "5/2", "5//3" or "5/2/3". Fields left out stay empty views, which
          // parseIndex turns into -1.
          std::string_view sv = part.substr(0, s1), st, sn;
          if (s1 != std::string_view::npos) {
            auto rest = part.substr(s1 + 1);
            auto s2 = rest.find('/');
            st = rest.substr(0, s2);
            if (s2 != std::string_view::npos) sn = rest.substr(s2 + 1);
          }
          if (sv.empty()) throw ObjError{lineNo, "face corner without a vertex index"};
          cs.push_back({parseIndex(sv, lineNo, pos.size(), "vertex"),
                        parseIndex(st, lineNo, tex.size(), "texture coordinate"),
                        parseIndex(sn, lineNo, nrm.size(), "normal")});
        }
        // One corner without a normal makes the whole face flat-shaded.
        bool haveNormals = true;
        for (auto& c : cs) haveNormals = haveNormals && c.n >= 0;
        // Splits the face into a fan around its first corner: four corners give (0, 1, 2) and (0,
        // 2, 3).
        for (size_t i = 1; i + 1 < cs.size(); ++i) {
          const Corner tri[3] = {cs[0], cs[i], cs[i + 1]};
          if (haveNormals) {
            for (auto& c : tri) {
              // The full triple is the key, so one position used with two normals becomes two
              // vertices and a hard edge survives.
              auto key = std::make_tuple(c.v, c.t, c.n);
              auto it = shared.find(key);
              if (it == shared.end()) {
                Vertex v{pos[c.v], nrm[c.n], c.t >= 0 ? tex[c.t] : glm::vec2(0)};
                it = shared.emplace(key, static_cast<uint32_t>(m.vertices.size())).first;
                m.vertices.push_back(v);
              }
              m.indices.push_back(it->second);
            }
          } else {
            glm::vec3 a = pos[tri[0].v], b = pos[tri[1].v], c = pos[tri[2].v];
            // The file's corner order decides which way this normal points. A triangle with
            // practically no area gets straight up instead.
            glm::vec3 n = glm::cross(b - a, c - a);
            n = glm::length(n) > 1e-12f ? glm::normalize(n) : glm::vec3(0, 1, 0);
            auto base = static_cast<uint32_t>(m.vertices.size());
            for (auto& c2 : tri)
              m.vertices.push_back({pos[c2.v], n, c2.t >= 0 ? tex[c2.t] : glm::vec2(0)});
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
          }
          // Keeps the count in step with the three indices that either branch has just added.
          m.subMeshes.back().indexCount += 3;
        }
      }
      // o, g, s, mtllib, l, p and unknown statements carry nothing we draw.
    }
  } catch (const ObjError& e) {
    throw std::runtime_error(label + ":" + std::to_string(e.line) + ": " + e.what);
  }
  // Removes a submesh that never received a face, such as one opened by a usemtl at the end of the
  // text.
  std::erase_if(m.subMeshes, [](const SubMesh& s) { return s.indexCount == 0; });
  // The arrays grew by doubling: up to half of each is spare room.
  m.vertices.shrink_to_fit();
  m.indices.shrink_to_fit();
  m.computeBounds();
  return m;
}

}  // namespace sd
