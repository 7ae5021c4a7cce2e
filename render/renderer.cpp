#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/hash.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/light.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/particle_system.h"
#include "engine/gfx/procedural_texture.h"
#include "engine/gfx/render_settings.h"
#include "engine/gfx/texture_table.h"
#include "engine/gfx/water_surface.h"
#include "engine/physics/collider.h"
#include "render/damage.h"
#include "render/driver_memory.h"
#include "render/gl.h"
#include "render/gl_texture.h"
#include "render/mip_chain.h"
#include "render/shader.h"
#include "render/shaders.h"
#include "render/ui/texture_source.h"

namespace sd {

namespace {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  std::vector<SubMesh> subs;
  int triangles = 0;
  glm::vec3 centre{0};
  float radius = 0;
  glm::vec3 boundsMin{0}, boundsMax{0};
  const Mesh* source = nullptr;  // its vertices (kept alive by the mesh table)
  bool flat = false;             // no height at all: a plane in its X/Z
  // Convex with flat faces (a box, a wedge, a plane): it cannot shadow itself,
  // as its faces turned from the sun are dark anyway.
  bool convexFlat = false;
  // Of a convex flat-faced mesh with one part: its faces, each a run of indices.
  struct Face {
    uint32_t first = 0, count = 0;
    glm::vec3 normal{0}, lo{0}, hi{0};  // its own space: the normal and the face's box
  };
  std::vector<Face> faces;
  // One of those faces is its top: level, facing up, as wide and deep as the
  // mesh (a box, a plane). Seen from above it hides whatever lies under it.
  bool levelTop = false;
  // With several sub-meshes, each one's bounding sphere in the mesh's space: the
  // parts of a big model (a track's scenery) out of a view are not drawn.
  struct Sphere {
    glm::vec3 centre{0};
    float radius = 0;
  };
  std::vector<Sphere> subSpheres;
  struct Box {
    glm::vec3 lo{0}, hi{0};
  };
  // With several sub-meshes, each one cut into slices: runs of its triangles
  // (in index order) whose middles lie within kSliceSpan metres of the first
  // one's, with their box in the mesh's space. A track's part of ~120 m is six
  // to ten slices along the road: a view draws only the slices it sees, and a
  // slice no shadow can reach is drawn without the shadow sample.
  struct Slice {
    uint32_t first = 0, count = 0;
    Box box;
  };
  std::vector<std::vector<Slice>> subSlices;
  // Of a big mesh (a track's scenery: trees and houses in one model), boxes
  // around its triangles a few metres apart: where its shadows can fall, tree by
  // tree rather than the whole model's box.
  std::vector<Box> casterBoxes;
};

constexpr float kSliceSpan = 20.0f;
constexpr size_t kMaxSlices = 64;  // more (a sub-mesh strewn about): one slice
std::vector<GpuMesh::Slice> slicesOf(const Mesh& m, const SubMesh& sm) {
  std::vector<GpuMesh::Slice> out;
  glm::vec2 start(0);  // the middle of the slice's first triangle, in X/Z
  const size_t end = std::min<size_t>(m.indices.size(), static_cast<size_t>(sm.firstIndex) + sm.indexCount);
  for (size_t t = sm.firstIndex; t + 2 < end; t += 3) {
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (size_t k = 0; k < 3; ++k) {
      const glm::vec3& p = m.vertices[m.indices[t + k]].position;
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    const glm::vec2 c((lo.x + hi.x) * 0.5f, (lo.z + hi.z) * 0.5f);
    if (!out.empty() && glm::length(c - start) <= kSliceSpan) {
      GpuMesh::Slice& last = out.back();
      last.box = {glm::min(last.box.lo, lo), glm::max(last.box.hi, hi)};
      last.count += 3;
      continue;
    }
    start = c;
    out.push_back({static_cast<uint32_t>(t), 3, {lo, hi}});
  }
  if (out.size() > kMaxSlices) {
    GpuMesh::Slice all{out.front().first, 0, out.front().box};
    for (const GpuMesh::Slice& x : out) {
      all.count += x.count;
      all.box = {glm::min(all.box.lo, x.box.lo), glm::max(all.box.hi, x.box.hi)};
    }
    out.assign(1, all);
  }
  return out;
}

// Boxes around a big mesh's triangles, grouped by where they stand on a grid of
// kCasterCell metres in its own X/Z (none for a mesh smaller than a cell or
// grouped into one box anyway).
constexpr float kCasterCell = 4.0f;
std::vector<GpuMesh::Box> casterBoxesOf(const Mesh& m) {
  const glm::vec3 size = m.boundsMax - m.boundsMin;
  if (std::max(size.x, size.z) <= 2 * kCasterCell) return {};
  std::map<std::pair<int, int>, GpuMesh::Box> cells;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (size_t k = 0; k < 3; ++k) {
      const glm::vec3& p = m.vertices[m.indices[t + k]].position;
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    const glm::vec3 c = (lo + hi) * 0.5f;
    const std::pair<int, int> cell{static_cast<int>(std::floor(c.x / kCasterCell)),
                                   static_cast<int>(std::floor(c.z / kCasterCell))};
    auto [at, fresh] = cells.try_emplace(cell, GpuMesh::Box{lo, hi});
    if (!fresh) {
      at->second.lo = glm::min(at->second.lo, lo);
      at->second.hi = glm::max(at->second.hi, hi);
    }
  }
  if (cells.size() < 2) return {};
  std::vector<GpuMesh::Box> out;
  out.reserve(cells.size());
  for (const auto& [cell, b] : cells) out.push_back(b);
  return out;
}

// The faces of a convex flat-faced mesh: runs of triangles with one normal (up to
// 12; none for a mesh with more).
std::vector<GpuMesh::Face> facesOf(const Mesh& m) {
  std::vector<GpuMesh::Face> out;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 n = glm::normalize(m.vertices[m.indices[t]].normal);
    if (out.empty() || glm::dot(out.back().normal, n) < 0.9999f) {
      if (out.size() == 12) return {};
      out.push_back({static_cast<uint32_t>(t), 0, n, glm::vec3(1e30f), glm::vec3(-1e30f)});
    }
    GpuMesh::Face& f = out.back();
    f.count += 3;
    for (size_t k = 0; k < 3; ++k) {
      const glm::vec3& p = m.vertices[m.indices[t + k]].position;
      f.lo = glm::min(f.lo, p);
      f.hi = glm::max(f.hi, p);
    }
  }
  return out;
}

// Whether every face's plane has the whole mesh on one side and its vertex
// normals are the face's own (flat shading). False for meshes too big to check.
bool convexFlat(const Mesh& m) {
  const size_t tris = m.indices.size() / 3;
  if (tris == 0 || tris * m.vertices.size() > 4000000) return false;
  const float eps = 1e-4f * std::max(glm::length(m.boundsMax - m.boundsMin), 1e-6f);
  for (size_t t = 0; t < tris; ++t) {
    const Vertex* v[3];
    for (int k = 0; k < 3; ++k) v[k] = &m.vertices[m.indices[t * 3 + static_cast<size_t>(k)]];
    glm::vec3 n = glm::cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
    const float len = glm::length(n);
    if (len < 1e-12f) continue;
    n /= len;
    for (const Vertex* x : v)
      if (std::abs(std::abs(glm::dot(glm::normalize(x->normal), n)) - 1.0f) > 1e-3f) return false;
    const float d = glm::dot(n, v[0]->position);
    bool above = false, below = false;
    for (const Vertex& x : m.vertices) {
      const float h = glm::dot(n, x.position) - d;
      above = above || h > eps;
      below = below || h < -eps;
    }
    if (above && below) return false;
  }
  return true;
}

// One instance of a mesh as the lit and shadow programs read it (attributes 3-10).
struct InstanceData {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 emissive;  // rgb, smoothness
  glm::vec4 uv;        // offset, scale
  glm::vec4 flags;     // unlit, world uv, receives shadows
};
static_assert(sizeof(InstanceData) == 128);

// How a surface is shaded, one lit program variant each: a kind (lit, glossy,
// unlit) plus kUntextured when its texture is plain white. A software rasteriser
// pays for every texture sample on every pixel, about as much as the lighting.
// kUnshadowed marks lit surfaces drawn where no shadow can fall: their variant
// takes no shadow-map sample.
using Shading = uint8_t;
constexpr Shading kLit = 0, kGlossy = 1, kUnlit = 2, kUntextured = 4, kUnshadowed = 8, kShadings = 16;

// Highlights cost a software rasteriser about a third more per pixel; surfaces
// this matte show no visible highlight anyway.
constexpr float kGlossyFrom = 0.2f;

Shading shadingOf(const Material& m, bool textured, bool shadowed = true) {
  Shading kind = m.unlit ? kUnlit : m.smoothness > kGlossyFrom ? kGlossy : kLit;
  if (!textured) kind |= kUntextured;
  if (!shadowed && !m.unlit) kind |= kUnshadowed;
  return kind;
}

struct BatchKey {
  const GpuMesh* mesh;
  uint32_t sub;
  GLuint tex;
  Shading kind;
  // Sub-meshes drawn together from `sub` on, their indices back to back (the
  // shadow pass draws every part of a mesh that casts in one call).
  uint32_t subs = 1;
  bool operator<(const BatchKey& o) const {
    if (mesh != o.mesh) return mesh < o.mesh;
    if (sub != o.sub) return sub < o.sub;
    if (subs != o.subs) return subs < o.subs;
    if (tex != o.tex) return tex < o.tex;
    return kind < o.kind;
  }
  bool operator==(const BatchKey& o) const {
    return mesh == o.mesh && sub == o.sub && subs == o.subs && tex == o.tex && kind == o.kind;
  }
};

struct TransparentItem {
  float distance;
  BatchKey key;
  InstanceData data;
};

struct ParticleInstance {
  glm::vec4 posSize;
  glm::vec4 color;
};

// Colour texture plus a depth-stencil buffer. Every offscreen picture of the lit
// passes uses the same formats, so they share the compiled shader variants.
struct RenderTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int w = 0, h = 0;
};

// A drawable gathered once per frame and shared by every pass.
struct Item {
  MeshRenderer* renderer;
  const GpuMesh* mesh;
  glm::mat4 model;
  glm::vec3 centre;
  float radius;
};

struct Frustum {
  glm::vec4 planes[6];
  void from(const glm::mat4& m) {
    glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
  }
  bool sees(const glm::vec3& c, float r) const {
    for (auto& p : planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

struct View {
  glm::mat4 view{1}, proj{1}, viewProj{1};
  glm::vec3 pos{0}, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  bool sky = true;
  glm::vec4 background{0};
  bool effects = true;
  int width = 1, height = 1;
  bool main = true;
  bool orthographic = false;
  Frustum frustum;
};

// An RGBA8 image and its mipmap levels down to 1x1, each a 2x2 box filter of the
// one above (an odd last row or column is used twice).

}  // namespace

struct Renderer::Impl {
  RendererOptions options;
  bool ready = false;
  // [shading][exponential fog]; built on first use (prepare() asks for what a scene needs).
  ShaderProgram lit[kShadings][2];
  bool litFailed[kShadings][2] = {};
  bool waterFailed[2] = {};
  ShaderProgram shadow, sky, sunGlow, particle;
  ShaderProgram water[2];  // without, with the sun's glint
  GLuint skyVao = 0, skyVbo = 0, skyEbo = 0, sunVao = 0, sunVbo = 0;
  GLsizei skyIndices = 0;
  std::unordered_map<const Mesh*, std::pair<std::shared_ptr<Mesh>, GpuMesh>> meshes;
  // Meshes the last prepared scene's colliders are made of: they keep their arrays.
  std::set<const Mesh*> colliderMeshes;
  std::unordered_map<int, GpuMesh> waterGrids;
  std::unordered_map<std::string, GLuint> textures;
  std::unordered_map<std::string, RenderTarget> targets;
  RenderTarget scene;  // the main view before it is copied to the output
  float renderScale = 1.0f;
  GLuint white = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  GLuint instanceVbo = 0;
  GLuint particleVao = 0, particleCornerVbo = 0, particleVbo = 0;
  RenderStats stats;
  Engine* engine = nullptr;
  bool fogExp2 = false;  // of the view being drawn
  uint64_t lastPicture = 0;  // fingerprint of the picture in `scene` (0: none)
  uint64_t lastPrint = 0;    // fingerprint of the last frame drawn

  // Per-frame scratch, kept to avoid allocations.
  std::vector<Item> items;
  std::map<BatchKey, std::vector<InstanceData>> batches;
  std::map<BatchKey, std::vector<InstanceData>> shadowBatches;
  std::vector<TransparentItem> transparent;
  std::vector<InstanceData> upload;
  struct Ordered {
    float size;
    const BatchKey* key;
    std::vector<InstanceData>* items;
  };
  std::vector<Ordered> order;
  std::vector<ParticleInstance> particlesAlpha, particlesAdd;
  unsigned litReady = 0;  // lit programs whose uniforms are set for the current view

  // Shadow state of this frame.
  bool shadowsOn = false;
  glm::mat4 lightViewProj{1};
  float shadowBias = 0, normalOffset = 0, shadowStrength = 0;

  void draw(GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances, bool shadowPass) {
    glDrawElementsInstanced(mode, count, type, offset, instances);
    ++stats.drawCalls;
    if (shadowPass) ++stats.shadowDrawCalls;
  }

  GpuMesh upload1(const Mesh& m, bool instanced = true) {
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    if (instanced) {
      // The pointers are set per batch (setInstanceAttribs); point them at the
      // instance buffer now so the arrays are never enabled without a buffer.
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      for (GLuint loc = 3; loc <= 10; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(static_cast<size_t>(loc - 3) * 16));
      }
    }
    glBindVertexArray(0);
    g.subs = m.subMeshes;
    g.triangles = static_cast<int>(m.triangleCount());
    g.centre = (m.boundsMin + m.boundsMax) * 0.5f;
    g.radius = glm::length(m.boundsMax - m.boundsMin) * 0.5f;
    g.boundsMin = m.boundsMin;
    g.boundsMax = m.boundsMax;
    g.flat = m.boundsMax.y - m.boundsMin.y <= 1e-5f;
    g.convexFlat = convexFlat(m);
    if (g.convexFlat && m.subMeshes.size() == 1) g.faces = facesOf(m);
    const float eps = 1e-4f * std::max(1.0f, glm::length(m.boundsMax - m.boundsMin));
    for (const GpuMesh::Face& f : g.faces)
      if (f.normal.y > 0.9999f && f.lo.y >= m.boundsMax.y - eps && f.lo.x <= m.boundsMin.x + eps &&
          f.lo.z <= m.boundsMin.z + eps && f.hi.x >= m.boundsMax.x - eps && f.hi.z >= m.boundsMax.z - eps)
        g.levelTop = true;
    if (m.subMeshes.size() > 1) {
      for (const SubMesh& sm : m.subMeshes) {
        glm::vec3 lo(1e30f), hi(-1e30f);
        const size_t end = std::min<size_t>(m.indices.size(), static_cast<size_t>(sm.firstIndex) + sm.indexCount);
        for (size_t i = sm.firstIndex; i < end; ++i) {
          const glm::vec3& p = m.vertices[m.indices[i]].position;
          lo = glm::min(lo, p);
          hi = glm::max(hi, p);
        }
        if (lo.x > hi.x) lo = hi = g.centre;  // no triangles: never drawn anyway
        g.subSpheres.push_back({(lo + hi) * 0.5f, glm::length(hi - lo) * 0.5f});
        g.subSlices.push_back(slicesOf(m, sm));
      }
    }
    g.casterBoxes = casterBoxesOf(m);
    return g;
  }

  static void freeMesh(GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ebo);
  }

  // Up to this many vertices a mesh's own points bound where it (and its shadow)
  // is drawn; a bigger one is bounded by its box.
  static constexpr size_t kHullVertices = 4096;

  const GpuMesh* meshFor(const std::shared_ptr<Mesh>& m) {
    if (!m || m->triangleCount() == 0) return nullptr;
    auto it = meshes.find(m.get());
    if (it == meshes.end()) {
      m->restoreData();  // let go after an upload elsewhere (another renderer)
      it = meshes.emplace(m.get(), std::make_pair(m, upload1(*m))).first;
      it->second.second.source = m.get();
      // The GPU has it now: a big mesh no collider is made of is not kept twice
      // (the bounds, sub-meshes and counts stay; whatever reads it later makes it again).
      if (m->vertexCount() > kHullVertices && !colliderMeshes.count(m.get())) m->releaseData();
    }
    return &it->second.second;
  }

  // Grid cells of a water plane. Waves are far longer than what a cell can show on
  // an ocean-sized plane anyway; more cells only cost vertex and setup time.
  static int waterCells(int resolution) { return std::clamp(resolution, 1, 48); }

  const GpuMesh& waterGrid(int res) {
    res = waterCells(res);
    auto it = waterGrids.find(res);
    if (it == waterGrids.end()) {
      const Mesh plane = makePlane(res);
      waterGridIndices[res] = plane.indices;
      it = waterGrids.emplace(res, upload1(plane, false)).first;
    }
    return it->second;
  }
  // Each grid's indices (two triangles a cell, row after row), and the cells of
  // one in view this frame.
  std::unordered_map<int, std::vector<uint32_t>> waterGridIndices;
  std::vector<uint32_t> waterInView;
  GLuint waterInViewEbo = 0;

  // Binds the grid of `w` with only its cells in the view's frustum (most of an
  // ocean's lie behind the eye or beyond the far plane, which the GL would clip
  // one triangle at a time); returns the indices to draw.
  GLsizei bindWaterInView(const GpuMesh& g, const WaterSurface& w, const glm::mat4& model, const View& v) {
    const int res = waterCells(w.resolution);
    const std::vector<uint32_t>& all = waterGridIndices[res];
    const glm::vec2 cell = w.size / static_cast<float>(res);
    const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                  glm::length(glm::vec3(model[2]))});
    // A cell's sphere: half its diagonal, and the waves' height, in the world.
    const float radius = (0.5f * glm::length(cell) + std::abs(w.waveHeight)) * scale;
    waterInView.clear();
    for (int z = 0; z < res; ++z)
      for (int x = 0; x < res; ++x) {
        const glm::vec3 c = glm::vec3(model * glm::vec4((static_cast<float>(x) + 0.5f) * cell.x - 0.5f * w.size.x, 0,
                                                         (static_cast<float>(z) + 0.5f) * cell.y - 0.5f * w.size.y, 1));
        if (!v.frustum.sees(c, radius)) continue;
        const size_t at = static_cast<size_t>(z * res + x) * 6;
        waterInView.insert(waterInView.end(), all.begin() + static_cast<std::ptrdiff_t>(at),
                           all.begin() + static_cast<std::ptrdiff_t>(at + 6));
      }
    glBindVertexArray(g.vao);
    if (waterInView.size() == all.size()) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    } else {
      if (!waterInViewEbo) glGenBuffers(1, &waterInViewEbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, waterInViewEbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(waterInView.size() * sizeof(uint32_t)),
                   waterInView.data(), GL_STREAM_DRAW);
    }
    return static_cast<GLsizei>(waterInView.size());
  }

  GLuint makeTexture(int w, int h, const uint8_t* rgba) { return uploadTexture(MipChain(w, h, rgba)); }

  // The levels are made here rather than by glGenerateMipmap, which a software
  // renderer runs as a draw per level, tens of milliseconds for a few textures.
  GLuint uploadTexture(const MipChain& chain) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < chain.levels.size(); ++i)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, chain.sizes[i].x, chain.sizes[i].y, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, chain.levels[i].data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(chain.levels.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
  }

  GLuint textureFor(const std::string& name) {
    if (name.empty()) return white;
    auto it = textures.find(name);
    if (it != textures.end()) return it->second;
    GLuint t = 0;
    Image img;
    int w = 0, h = 0;
    if (makeProceduralTexture(name, img)) {
      t = makeTexture(img.width, img.height, img.rgba.data());
      w = img.width;
      h = img.height;
    } else {
      auto path = (engine ? engine->contentDir() : defaultContentDir()) / "textures" / (name + ".png");
      int n = 0;
      stbi_set_flip_vertically_on_load(1);  // OBJ texture coordinates start at the bottom
      uint8_t* px = std::filesystem::exists(path) ? stbi_load(path.string().c_str(), &w, &h, &n, 4) : nullptr;
      stbi_set_flip_vertically_on_load(0);
      if (px) {
        t = makeTexture(w, h, px);
        stbi_image_free(px);
      } else {
        logError("no texture '" + name + "' (not procedural and no textures/" + name + ".png); drawing it white");
        t = white;
      }
    }
    textures.emplace(name, t);
    if (engine && t != white) engine->service<TextureTable>().set(name, {t, w, h, false});
    return t;
  }

  static void freeTarget(RenderTarget& t) {
    if (!t.fbo) return;
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
    t = {};
  }

  // (Re)makes `t` at w x h; false when the framebuffer is incomplete.
  static bool makeTarget(RenderTarget& t, int w, int h) {
    if (t.fbo && t.w == w && t.h == h) return true;
    freeTarget(t);
    t.w = w;
    t.h = h;
    t.color = newPictureTexture(w, h, GL_LINEAR);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
  }

  RenderTarget& targetFor(const std::string& name, int w, int h) {
    w = std::clamp(w, 1, 4096);
    h = std::clamp(h, 1, 4096);
    RenderTarget& t = targets[name];
    if (t.fbo && t.w == w && t.h == h) return t;
    if (!makeTarget(t, w, h)) logError("render target '" + name + "' is incomplete");
    if (engine) engine->service<TextureTable>().set(name, {t.color, w, h, true});
    return t;
  }

  // The driver's shader compiler loads its built-in functions (about 6.5 MB) at
  // the first compile and keeps them until told it may let them go. Every program
  // a frame needs is built by the time the next frame starts (prepare's warm-up, a
  // first use, the UI's), so each frame lets them go: a later compile loads them
  // again, about 5 ms once, and letting go when nothing is loaded costs nothing.
  static void releaseCompiler() { glReleaseShaderCompiler(); }

  ShaderProgram* litProgram(Shading kind, bool exp2) {
    ShaderProgram& p = lit[kind][exp2 ? 1 : 0];
    if (p.id()) return &p;
    if (litFailed[kind][exp2 ? 1 : 0]) return nullptr;
    std::vector<const char*> defs;
    if ((kind & 3) == kUnlit) defs.push_back("UNLIT");
    if ((kind & 3) == kGlossy) defs.push_back("SPECULAR");
    if (kind & kUntextured) defs.push_back("UNTEXTURED");
    if ((kind & kUnshadowed) && (kind & 3) != kUnlit) defs.push_back("UNSHADOWED");
    if (exp2) defs.push_back("FOG_EXP2");
    // Both stages: the vertex shader passes on only what the variant reads.
    std::string vs = shaders::kLitVertex, fs = shaders::kLitFragment;
    for (const char* d : defs) {
      vs = shaders::withDefines(vs.c_str(), {d});
      fs = shaders::withDefines(fs.c_str(), {d});
    }
    std::string err;
    if (!p.build("lit", vs.c_str(), fs.c_str(), &err)) {
      litFailed[kind][exp2 ? 1 : 0] = true;
      logError("the lit shader does not build: " + err);
      return nullptr;
    }
    p.use();
    p.set("uTex", 0);
    p.set("uShadowMap", 1);
    return &p;
  }

  // Generates the procedural textures the world's renderers name, all at once on
  // worker threads (each takes milliseconds of arithmetic), then uploads them.
  // Textures being generated on worker threads, collected by finishTextures().
  std::map<std::string, std::future<MipChain>> pendingTextures;

  void startTextures(World& world) {
    std::set<std::string> names;
    for (MeshRenderer* r : world.findAll<MeshRenderer>(true)) {
      size_t subs = r->mesh ? std::max<size_t>(r->mesh->subMeshes.size(), 1) : 1;
      for (size_t i = 0; i < subs; ++i) names.insert(r->drawMaterial(static_cast<int>(i)).texture);
    }
    for (const std::string& n : names) {
      if (n.empty() || textures.count(n) || pendingTextures.count(n)) continue;
      pendingTextures.emplace(n, std::async(std::launch::async, [n] {
                                Image img;
                                makeProceduralTexture(n, img);
                                return img.rgba.empty() ? MipChain() : MipChain(img.width, img.height, img.rgba.data());
                              }));
    }
  }

  void finishTextures() {
    for (auto& [name, job] : pendingTextures) {
      MipChain chain = job.get();
      if (chain.levels.empty() || textures.count(name)) continue;  // not procedural: textureFor loads its file
      GLuint t = uploadTexture(chain);
      textures.emplace(name, t);
      if (engine) engine->service<TextureTable>().set(name, {t, chain.sizes[0].x, chain.sizes[0].y, false});
    }
    pendingTextures.clear();
  }

  // Textures for every renderer, shown or not; vertex buffers only for those shown
  // now (the others upload when first drawn: the race's three other tracks never are).
  void prepareRenderer(MeshRenderer& r) {
    if (!r.mesh || r.mesh->triangleCount() == 0) return;
    if (r.gameObject().activeInHierarchy()) meshFor(r.mesh);
    for (size_t i = 0; i < r.mesh->subMeshes.size(); ++i) textureFor(r.drawMaterial(static_cast<int>(i)).texture);
  }

  static InstanceData instanceOf(const glm::mat4& model, const Material& m, bool receiveShadows) {
    InstanceData d;
    d.model = model;
    d.color = glm::vec4(glm::vec3(m.color), m.alpha());
    d.emissive = glm::vec4(m.emissive, std::clamp(m.smoothness, 0.0f, 1.0f));
    d.uv = glm::vec4(m.mainTextureOffset, m.mainTextureScale);
    d.flags = glm::vec4(m.unlit ? 1 : 0, m.worldUv ? 1 : 0, receiveShadows ? 1 : 0, 0);
    return d;
  }

  // The largest stretch of a model matrix's axes.
  static float maxScale(const glm::mat4& m) {
    return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                               glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
  }

  void gather() {
    items.clear();
    for (MeshRenderer* r : LiveList<MeshRenderer>::all()) {
      const GpuMesh* g = meshFor(r->mesh);
      if (!g) continue;
      glm::mat4 m = r->transform().worldMatrix();
      items.push_back({r, g, m, glm::vec3(m * glm::vec4(g->centre, 1)), g->radius * maxScale(m)});
    }
  }

  // What the main view shows. Waves and live particles move with game time, so
  // it counts when they are in the picture (a paused game's stand still).
  uint64_t fingerprint(const Camera* cam, int w, int h, const RenderSettings& rs, const Light* sun) {
    Fnv1a f;
    bool timed = false;
    for (ParticleSystem* ps : LiveList<ParticleSystem>::all()) timed = timed || !ps->particles().empty();
    if (timed) f.add(engine ? engine->clock().time() : 0.0);
    addBase(f, cam, w, h, rs, sun);
    for (const Item& it : items) addLook(f, it);
    return f.value();
  }

  // Everything the main view shows but its objects and particles: the cameras,
  // the sun, the settings, the size; game time while waves are in view.
  void addBase(Fnv1a& f, const Camera* cam, int w, int h, const RenderSettings& rs,
               const Light* sun) {
    if (!LiveList<WaterSurface>::all().empty() && cam && cam->drawEffects)
      f.add(engine ? engine->clock().time() : 0.0);
    f.add(w);
    f.add(h);
    f.add(renderScale);
    f.add(options.shadows);
    std::vector<const Camera*> cams = {cam};
    for (const Camera* c : Camera::textureCameras()) cams.push_back(c);
    for (const Camera* c : cams) {
      if (!c) continue;
      f.add(c->targetWidth);
      f.add(c->targetHeight);
      f.add(c->viewMatrix());
      f.add(c->projectionMatrix(static_cast<float>(w) / static_cast<float>(std::max(h, 1))));
      f.add(c->clearToSky);
      f.add(c->backgroundColor);
      f.add(c->drawEffects);
    }
    if (sun) {
      f.add(sun->direction());
      f.add(sun->color);
      f.add(sun->intensity);
      f.add(sun->shadows);
      f.add(sun->shadowStrength);
    }
    f.add(rs.top());
    f.add(rs.bottom());
    f.add(rs.horizon());
    f.add(rs.effectiveFogColor());
    f.add(rs.fog);
    f.add(rs.fogStart);
    f.add(rs.fogEnd);
    f.add(rs.fogDensity);
    f.add(rs.ambientSky);
    f.add(rs.ambientGround);
    f.add(rs.ambientIntensity);
    f.add(rs.shadowDistance);
  }

  uint64_t basePrint(const Camera* cam, int w, int h, const RenderSettings& rs, const Light* sun) {
    Fnv1a f;
    addBase(f, cam, w, h, rs, sun);
    return f.value();
  }

  // How one object looks: its mesh, pose, shadows and materials.
  void addLook(Fnv1a& f, const Item& it) {
    f.add(it.mesh);
    f.add(it.model);
    f.add(it.renderer->castShadows);
    f.add(it.renderer->receiveShadows);
    for (uint32_t s = 0; s < it.mesh->subs.size(); ++s) {
      const Material& m = it.renderer->drawMaterial(static_cast<int>(s));
      InstanceData d = instanceOf(it.model, m, it.renderer->receiveShadows);
      f.bytes(&d.color, sizeof(InstanceData) - sizeof(glm::mat4));
      f.add(textureFor(m.texture));
    }
  }

  void setInstanceAttribs(size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t base = firstInstance * sizeof(InstanceData);
    for (GLuint i = 0; i < 8; ++i)
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + i * 16));
  }

  // Uploads every batch's instances into one buffer and draws them, one call each.
  // Batches go smallest first: the huge ground and road pieces (under everything
  // else, though nearest to the camera) come last and skip every pixel already
  // covered, which a software rasteriser feels most.
  void drawBatches(std::map<BatchKey, std::vector<InstanceData>>& bs, bool shadowPass, const View* v,
                   const RenderSettings* rs, const Light* sun) {
    order.clear();
    for (auto& [k, list] : bs) {
      if (list.empty()) continue;
      float key = 0;
      for (auto& d : list)
        key = std::max(key, std::max({glm::dot(glm::vec3(d.model[0]), glm::vec3(d.model[0])),
                                      glm::dot(glm::vec3(d.model[1]), glm::vec3(d.model[1])),
                                      glm::dot(glm::vec3(d.model[2]), glm::vec3(d.model[2]))}) *
                                k.mesh->radius * k.mesh->radius);
      order.push_back({key, &k, &list});
    }
    std::sort(order.begin(), order.end(), [](const Ordered& a, const Ordered& b) {
      if (a.size != b.size) return a.size < b.size;
      return a.key->kind < b.key->kind;
    });
    upload.clear();
    for (auto& o : order) upload.insert(upload.end(), o.items->begin(), o.items->end());
    if (upload.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(InstanceData)), upload.data(),
                 GL_STREAM_DRAW);
    size_t first = 0;
    int current = -1;
    for (auto& o : order) {
      const BatchKey& k = *o.key;
      auto& list = *o.items;
      if (!shadowPass && k.kind != current) {
        current = k.kind;
        if (!useLit(k.kind, *v, *rs, sun)) {
          first += list.size();
          continue;
        }
      }
      glBindVertexArray(k.mesh->vao);
      setInstanceAttribs(first);
      if (!shadowPass) glBindTexture(GL_TEXTURE_2D, k.tex);
      const SubMesh& s = k.mesh->subs[k.sub];
      uint32_t count = 0;
      for (uint32_t i = k.sub; i < k.sub + k.subs; ++i) count += k.mesh->subs[i].indexCount;
      draw(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
           reinterpret_cast<void*>(static_cast<size_t>(s.firstIndex) * 4), static_cast<GLsizei>(list.size()), shadowPass);
      first += list.size();
    }
  }

  void shadowPass(const View& cam, const RenderSettings& rs, const Light& sun) {
    setupLight(cam, rs, sun);
    drawShadowMap(nullptr);
  }

  // The sun's view for the shadow map, around the camera's.
  void setupLight(const View& cam, const RenderSettings& rs, const Light& sun) {
    const int size = options.shadowMapSize;
    float r = std::max(rs.shadowDistance, 5.0f) * 0.5f;
    glm::vec3 focus = cam.pos + cam.forward * (r * 0.7f);
    glm::vec3 l = glm::normalize(sun.direction());
    glm::vec3 up = std::abs(l.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    float depth = r + 150.0f;
    glm::mat4 lv = glm::lookAt(focus - l * depth, focus, up);
    glm::mat4 lp = glm::ortho(-r, r, -r, r, 0.1f, 2 * depth);
    // Snap to whole texels so the shadows do not shimmer as the camera moves.
    glm::vec4 o = lp * lv * glm::vec4(0, 0, 0, 1);
    o *= static_cast<float>(size) / 2.0f;
    glm::vec4 rounded = glm::round(o);
    glm::vec4 off = (rounded - o) * (2.0f / static_cast<float>(size));
    lp[3][0] += off.x;
    lp[3][1] += off.y;
    lightViewProj = lp * lv;
    float texel = 2 * r / static_cast<float>(size);
    normalOffset = texel * 1.5f;
    shadowBias = texel * 1.0f / (2 * depth);
    shadowStrength = std::clamp(sun.shadowStrength, 0.0f, 1.0f);
    shadowRadius = r;
  }

  // --- Where shadows can fall ---------------------------------------------------
  // A big surface that receives shadows is drawn in pieces: with the shadow-map
  // sample only in the rectangles of the view where a caster's shadow can reach
  // it, without it elsewhere (the same pixels: no shadow falls there).

  struct Caster {
    glm::vec3 corner[8];  // its box in the world
    glm::vec3 lo, hi;     // its box in the sun's view (clip space)
    const Item* item;
    glm::vec3 wlo, whi;  // its box in the world, grown by the shadow's margin (see shadowMargin)
  };
  std::vector<Caster> casters;

  // How far a shadow's edge can reach past its caster's outline (world units):
  // the normal offset, the filter's reach and the texel snapping, with room to spare.
  float shadowMargin() const { return 4.0f * 2.0f * shadowRadius / static_cast<float>(options.shadowMapSize); }

  // Everything drawn into the shadow map (see drawShadowMap), boxed: a big model
  // by the boxes around its groups of triangles.
  void findCasters() {
    casters.clear();
    const float margin = shadowMargin();
    for (const Item& it : items) {
      if (!it.renderer->castShadows) continue;
      if (it.mesh->flat && glm::normalize(glm::vec3(it.model[1])).y > 0.99f) continue;
      bool casts = false;
      for (uint32_t s = 0; s < it.mesh->subs.size() && !casts; ++s) {
        const Material& m = it.renderer->drawMaterial(static_cast<int>(s));
        casts = !m.transparent() && !m.unlit;
      }
      if (!casts) continue;
      auto add = [&](const glm::vec3& lo, const glm::vec3& hi) {
        Caster c;
        c.item = &it;
        boxCorners(lo, hi, it.model, c.corner);
        lightBox(c.corner, c.lo, c.hi);
        c.wlo = glm::vec3(1e30f);
        c.whi = glm::vec3(-1e30f);
        for (const glm::vec3& p : c.corner) {
          c.wlo = glm::min(c.wlo, p - margin);
          c.whi = glm::max(c.whi, p + margin);
        }
        casters.push_back(c);
      };
      if (it.mesh->casterBoxes.empty()) add(it.mesh->boundsMin, it.mesh->boundsMax);
      for (const GpuMesh::Box& b : it.mesh->casterBoxes) add(b.lo, b.hi);
    }
  }
  void lightBox(const glm::vec3* corner, glm::vec3& lo, glm::vec3& hi) const {
    lo = glm::vec3(1e30f);
    hi = glm::vec3(-1e30f);
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 p = glm::vec3(lightViewProj * glm::vec4(corner[i], 1));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }

  // The rectangle of the view that the convex hull of world points covers, the
  // part behind the eye cut away (every segment between two points: the hull's
  // edges are among them).
  static PixelRect hullViewRect(const glm::vec3* world, int n, const View& v) {
    n = std::min(n, 24);
    glm::vec4 c[24];
    for (int i = 0; i < n; ++i) c[i] = v.viewProj * glm::vec4(world[i], 1);
    const float nearW = 1e-3f;
    glm::vec3 pts[24 + 276];
    int count = 0;
    auto put = [&](const glm::vec4& p) { pts[count++] = glm::vec3(p) / p.w; };
    for (int i = 0; i < n; ++i) {
      if (c[i].w > nearW) put(c[i]);
      for (int j = i + 1; j < n; ++j)
        if ((c[i].w > nearW) != (c[j].w > nearW)) put(c[i] + (c[j] - c[i]) * ((nearW - c[i].w) / (c[j].w - c[i].w)));
    }
    if (count == 0) return {};
    return pointsRect(glm::mat4(1), pts, count, v.width, v.height);
  }

  // One draw of a receiver cut by where shadows can fall: a run of its indices,
  // with or without the shadow sample, within a rectangle of the view.
  struct Piece {
    uint32_t first, count;
    bool shadowed;
    PixelRect rect;
  };
  struct Split {
    BatchKey key;
    Shading plainKind;
    InstanceData data;
    std::vector<Piece> pieces;
  };
  std::vector<Split> splits;
  std::vector<Piece> splitPieces;
  std::vector<PixelRect> pieceScratch, plainScratch;
  // `whole` of the run `first`/`count` in pieces: `near`'s rectangles with the
  // shadow sample, the rest of it without.
  void cutPieces(uint32_t first, uint32_t count, const PixelRect& whole, const Damage& near, std::vector<Piece>& out) {
    plainScratch.assign(1, whole);
    for (const PixelRect& r : near.rects()) {
      out.push_back({first, count, true, r});
      pieceScratch.clear();
      for (const PixelRect& p : plainScratch) subtract(p, r, pieceScratch);
      plainScratch.swap(pieceScratch);
    }
    for (const PixelRect& p : plainScratch) out.push_back({first, count, false, p});
  }

  // The variant without the shadow sample is made (at warm-up) for the kinds of
  // receivers at least this big (the radius of their bounds, metres): decks, roads,
  // islands and ramps, which the camera sees filling a sixteenth of the view from
  // tens of metres away. Smaller ones fill that much only from a few metres, for
  // moments; they are cut only when some big one made their variant. Each variant
  // holds about a megabyte of the driver's memory.
  static constexpr float kBigReceiver = 8.0f;
  bool plainBuilt(Shading kind) const { return lit[kind][fogExp2 ? 1 : 0].id() != 0; }

  // Cuts a big receiver with convex flat faces (a deck, a floor, a ramp) into
  // pieces: a face turned from the sun needs no shadow sample (it is dark
  // anyway); on a face toward it, only where some caster's shadow can land: the
  // caster's box above the face's plane pushed along the light onto it. False
  // when it is small on screen or the pieces would be too many.
  bool splitShadow(const Item& it, const View& v, const glm::vec3& toSun, std::vector<Piece>& out) {
    out.clear();
    splitFaces.clear();
    if (it.mesh->faces.empty()) return false;
    const PixelRect all{0, 0, v.width, v.height};
    glm::vec3 corner[8];
    boxCorners(it.mesh->boundsMin, it.mesh->boundsMax, it.model, corner);
    const PixelRect own = hullViewRect(corner, 8, v);
    if (own.area() < all.area() / 16) return false;
    glm::vec3 rlo, rhi;
    lightBox(corner, rlo, rhi);
    // The normal offset, the filter's reach and the texel snapping, with room to spare.
    const float margin = shadowMargin();
    glm::vec3 grow;
    for (int k = 0; k < 3; ++k)
      grow[k] = margin * glm::length(glm::vec3(lightViewProj[0][k], lightViewProj[1][k], lightViewProj[2][k]));
    const glm::vec3 l = -toSun;
    const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(it.model)));
    // The casters whose box in the sun's view meets the receiver's.
    partCasters.clear();
    for (uint32_t i = 0; i < casters.size(); ++i) {
      const Caster& c = casters[i];
      if (c.hi.x < rlo.x - grow.x || c.lo.x > rhi.x + grow.x || c.hi.y < rlo.y - grow.y ||
          c.lo.y > rhi.y + grow.y || c.lo.z > rhi.z + grow.z)
        continue;
      if (c.item == &it) continue;  // convex: it does not shadow itself
      partCasters.push_back(i);
    }
    for (const GpuMesh::Face& f : it.mesh->faces) {
      glm::vec3 fc[8];
      boxCorners(f.lo, f.hi, it.model, fc);
      const PixelRect faceRect = hullViewRect(fc, 8, v).clipped(own);
      if (faceRect.empty()) continue;
      const glm::vec3 n = glm::normalize(normalMat * f.normal);
      const float ln = glm::dot(l, n);
      if (ln > -1e-4f) {  // turned from the sun (or edge on): dark whatever the map says
        out.push_back({f.first, f.count, false, faceRect});
        continue;
      }
      // The face's plane and two axes along it.
      const glm::vec3 p0 = fc[0];
      glm::vec3 ua = glm::abs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
      ua = glm::normalize(ua - n * glm::dot(ua, n));
      const glm::vec3 va = glm::cross(n, ua);
      glm::vec2 flo(1e30f), fhi(-1e30f);
      for (const glm::vec3& p : fc) {
        const glm::vec2 q(glm::dot(p - p0, ua), glm::dot(p - p0, va));
        flo = glm::min(flo, q);
        fhi = glm::max(fhi, q);
      }
      Damage near;
      for (uint32_t ci : partCasters) {
        const Caster& c = casters[ci];
        // The caster's box above the plane (its corners there, and where the
        // segments between corners cross it), pushed along the light onto it.
        float h[8];
        for (int i = 0; i < 8; ++i) h[i] = glm::dot(c.corner[i] - p0, n);
        glm::vec2 slo(1e30f), shi(-1e30f);
        auto onPlane = [&](const glm::vec3& p, float height) {
          const glm::vec3 x = p + l * (height / -ln);
          const glm::vec2 q(glm::dot(x - p0, ua), glm::dot(x - p0, va));
          slo = glm::min(slo, q);
          shi = glm::max(shi, q);
        };
        for (int i = 0; i < 8; ++i) {
          if (h[i] >= 0) onPlane(c.corner[i], h[i]);
          for (int j = i + 1; j < 8; ++j)
            if ((h[i] >= 0) != (h[j] >= 0)) {
              const float t = h[i] / (h[i] - h[j]);
              onPlane(c.corner[i] + (c.corner[j] - c.corner[i]) * t, 0.0f);
            }
        }
        if (slo.x > shi.x) continue;  // wholly under the plane
        slo = glm::max(slo - glm::vec2(margin), flo);
        shi = glm::min(shi + glm::vec2(margin), fhi);
        if (slo.x > shi.x || slo.y > shi.y) continue;
        const glm::vec3 q[4] = {p0 + ua * slo.x + va * slo.y, p0 + ua * shi.x + va * slo.y,
                                p0 + ua * slo.x + va * shi.y, p0 + ua * shi.x + va * shi.y};
        near.add(hullViewRect(q, 4, v).clipped(faceRect));
      }
      if (near.empty()) {
        out.push_back({f.first, f.count, false, faceRect});
        continue;
      }
      // A few rectangles at most: past three, their bounds.
      if (near.rects().size() > 3) near = Damage(near.bounds());
      splitFaces.push_back(f.first);
      cutPieces(f.first, f.count, faceRect, near, out);
    }
    // Faces drawn whole and plain, one after another in the mesh, go in one draw.
    size_t n = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      Piece& last = n ? out[n - 1] : out[0];
      const bool whole = !out[i].shadowed && wholeFace(it, out[i]);
      if (n && whole && !last.shadowed && wholeFace(it, last) && last.first + last.count == out[i].first) {
        last.count += out[i].count;
        last.rect = last.rect.united(out[i].rect);
        continue;
      }
      out[n++] = out[i];
    }
    out.resize(n);
    return out.size() <= 16;
  }
  // Whether a piece is all of one or more faces (not a rectangle cut from one).
  std::vector<uint32_t> splitFaces;
  bool wholeFace(const Item& it, const Piece& p) const {
    for (const GpuMesh::Face& f : it.mesh->faces)
      if (f.first == p.first) return std::find(splitFaces.begin(), splitFaces.end(), f.first) == splitFaces.end();
    return false;
  }

  // A big mesh in parts (a track's road, barriers and verges in parts ~120 m
  // long): how part `s` is drawn, slice by slice. Only the slices the view sees
  // are drawn; with `shade`, a slice that no caster's shadow can reach (the
  // caster's box pushed along the light down to the slice's bottom) is drawn
  // without the shadow sample. Runs of slices drawn alike are one draw.
  enum class PartCut { Whole, Plain, Runs };
  static constexpr size_t kMaxRuns = 6;
  std::vector<uint32_t> partCasters;
  static void worldBox(const GpuMesh::Box& b, const glm::mat4& m, glm::vec3& lo, glm::vec3& hi) {
    const glm::vec3 c = glm::vec3(m * glm::vec4((b.lo + b.hi) * 0.5f, 1)), h = (b.hi - b.lo) * 0.5f;
    glm::vec3 e(0);
    for (int k = 0; k < 3; ++k) e += glm::abs(glm::vec3(m[k])) * h[k];
    lo = c - e;
    hi = c + e;
  }
  // Whether caster `c`'s shadow can land in the box [lo, hi] (with `l` the light's
  // direction, `down` its fall per unit).
  static bool mayShadow(const Caster& c, const glm::vec3& lo, const glm::vec3& hi, const glm::vec3& l, float down) {
    const glm::vec3 reach = l * (std::max(c.whi.y - lo.y, 0.0f) / down);
    const glm::vec3 slo = glm::min(c.wlo, c.wlo + reach), shi = glm::max(c.whi, c.whi + reach);
    return !(shi.x < lo.x || shi.y < lo.y || shi.z < lo.z || slo.x > hi.x || slo.y > hi.y || slo.z > hi.z);
  }
  PartCut cutPart(const Item& it, uint32_t s, const View& v, const PixelRect& all, bool shade,
                  const glm::vec3& toSun, std::vector<Piece>& out) {
    out.clear();
    const std::vector<GpuMesh::Slice>& slices = it.mesh->subSlices[s];
    if (slices.empty()) return PartCut::Whole;  // no triangles
    const glm::vec3 l = -toSun;
    const float down = -l.y;
    shade = shade && down >= 0.05f;  // a sun that low casts shadows far across the world
    partCasters.clear();
    if (shade) {
      glm::vec3 lo(1e30f), hi(-1e30f);
      for (const GpuMesh::Slice& x : slices) {
        glm::vec3 a, b;
        worldBox(x.box, it.model, a, b);
        lo = glm::min(lo, a);
        hi = glm::max(hi, b);
      }
      for (uint32_t i = 0; i < casters.size(); ++i)
        if (casters[i].item != &it && mayShadow(casters[i], lo, hi, l, down)) partCasters.push_back(i);
    }
    const float scale = maxScale(it.model);
    bool everySlice = true, anyShadowed = false, anyPlain = false;
    runBoxes.clear();
    for (const GpuMesh::Slice& x : slices) {
      const glm::vec3 centre = glm::vec3(it.model * glm::vec4((x.box.lo + x.box.hi) * 0.5f, 1));
      if (!v.frustum.sees(centre, glm::length(x.box.hi - x.box.lo) * 0.5f * scale)) {
        everySlice = false;
        continue;
      }
      bool shadowed = true;
      if (shade) {
        glm::vec3 lo, hi;
        worldBox(x.box, it.model, lo, hi);
        shadowed = false;
        for (uint32_t i : partCasters)
          if (mayShadow(casters[i], lo, hi, l, down)) {
            shadowed = true;
            break;
          }
      }
      (shadowed ? anyShadowed : anyPlain) = true;
      glm::vec3 lo, hi;
      worldBox(x.box, it.model, lo, hi);
      if (!out.empty() && out.back().shadowed == shadowed && out.back().first + out.back().count == x.first) {
        out.back().count += x.count;
        runBoxes.back().lo = glm::min(runBoxes.back().lo, lo);
        runBoxes.back().hi = glm::max(runBoxes.back().hi, hi);
      } else {
        out.push_back({x.first, x.count, shadowed, all});
        runBoxes.push_back({lo, hi});
      }
    }
    // Too many runs cost more draws than they save: the part whole, sampled.
    if (out.size() > kMaxRuns) return PartCut::Whole;
    // A run with the sample that fills much of the view (the road under the
    // camera) takes it only within the rectangles where a shadow can land on it.
    if (shade && anyShadowed) {
      runPieces.clear();
      for (size_t r = 0; r < out.size(); ++r) {
        if (!out[r].shadowed || !cutRun(out[r], runBoxes[r], v, l, down)) runPieces.push_back(out[r]);
        anyPlain = anyPlain || !out[r].shadowed;
      }
      out.swap(runPieces);
    }
    if (everySlice && !anyPlain && out.size() == 1) return PartCut::Whole;
    if (everySlice && !anyShadowed) return PartCut::Plain;
    return PartCut::Runs;
  }
  std::vector<GpuMesh::Box> runBoxes;
  std::vector<Piece> runPieces;

  // Cuts a run of slices (world box [b.lo, b.hi]) by the rectangles of the view
  // where the part's casters' shadows can land on it: pieces with the sample in
  // them, without it around them (appended to runPieces). False when it is
  // small on screen or the shadows cover most of it: drawn whole, sampled.
  bool cutRun(const Piece& run, const GpuMesh::Box& b, const View& v, const glm::vec3& l, float down) {
    glm::vec3 corner[8];
    boxCorners(b.lo, b.hi, glm::mat4(1), corner);
    const PixelRect all{0, 0, v.width, v.height};
    const PixelRect own = hullViewRect(corner, 8, v);
    if (own.area() < all.area() / 16) return false;
    Damage near;
    for (uint32_t i : partCasters) {
      const Caster& c = casters[i];
      if (!mayShadow(c, b.lo, b.hi, l, down)) continue;
      // Where its shadow can lie within the run's heights: the caster's box swept
      // along the light, between the run's top and bottom. Its corners are where
      // the light through the box's corners crosses those two heights, and the
      // corners of the part of the box between them.
      glm::vec3 pts[24];
      int n = 0;
      for (int k = 0; k < 8; ++k) {
        const glm::vec3 p((k & 1) ? c.whi.x : c.wlo.x, (k & 2) ? c.whi.y : c.wlo.y, (k & 4) ? c.whi.z : c.wlo.z);
        for (float y : {b.hi.y, b.lo.y})
          if (p.y > y) pts[n++] = p + l * ((p.y - y) / down);
      }
      const float inLo = std::max(c.wlo.y, b.lo.y), inHi = std::min(c.whi.y, b.hi.y);
      if (inLo <= inHi)
        for (int k = 0; k < 8; ++k)
          pts[n++] = {(k & 1) ? c.whi.x : c.wlo.x, (k & 2) ? inHi : inLo, (k & 4) ? c.whi.z : c.wlo.z};
      if (n == 0) continue;  // wholly under the run
      glm::vec3 alo(1e30f), ahi(-1e30f);
      for (int k = 0; k < n; ++k) {
        alo = glm::min(alo, pts[k]);
        ahi = glm::max(ahi, pts[k]);
      }
      alo = glm::max(alo, b.lo);
      ahi = glm::min(ahi, b.hi);
      if (alo.x > ahi.x || alo.y > ahi.y || alo.z > ahi.z) continue;
      glm::vec3 meet[8];
      boxCorners(alo, ahi, glm::mat4(1), meet);
      near.add(hullViewRect(pts, n, v).clipped(hullViewRect(meet, 8, v)).clipped(own));
    }
    if (near.rects().size() > 3) near = Damage(near.bounds());
    if (near.area() > 0.75 * own.area()) return false;
    cutPieces(run.first, run.count, own, near, runPieces);
    return true;
  }

  // Big receivers drawn in pieces, after the batches (within `rect` when given).
  void drawSplits(const View& v, const RenderSettings& rs, const Light* sun, const PixelRect* rect) {
    if (splits.empty()) return;
    // Smaller first, as the batches go: a road's parts before the ground under
    // them, so that the ground's pixels the road covers are never shaded.
    auto size = [](const Split& s) {
      const glm::mat4& m = s.data.model;
      return std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                       glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}) *
             s.key.mesh->radius * s.key.mesh->radius;
    };
    std::stable_sort(splits.begin(), splits.end(), [&](const Split& a, const Split& b) { return size(a) < size(b); });
    upload.clear();
    for (const Split& s : splits) upload.push_back(s.data);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(InstanceData)), upload.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_SCISSOR_TEST);
    for (size_t i = 0; i < splits.size(); ++i) {
      const Split& s = splits[i];
      for (bool shadowed : {true, false}) {
        if (std::none_of(s.pieces.begin(), s.pieces.end(), [&](const Piece& p) { return p.shadowed == shadowed; }))
          continue;
        if (!useLit(shadowed ? s.key.kind : s.plainKind, v, rs, sun)) continue;
        glBindVertexArray(s.key.mesh->vao);
        setInstanceAttribs(i);
        glBindTexture(GL_TEXTURE_2D, s.key.tex);
        for (const Piece& p : s.pieces) {
          if (p.shadowed != shadowed) continue;
          glScissor(p.rect.x0, p.rect.y0, p.rect.width(), p.rect.height());
          draw(GL_TRIANGLES, static_cast<GLsizei>(p.count), GL_UNSIGNED_INT,
               reinterpret_cast<void*>(static_cast<size_t>(p.first) * 4), 1, false);
        }
      }
    }
    if (rect) glScissor(rect->x0, rect->y0, rect->width(), rect->height());
    else glDisable(GL_SCISSOR_TEST);
  }

  // Draws the shadow map, or with `rect` (its pixels) only that part of it.
  void drawShadowMap(const PixelRect* rect) {
    const int size = options.shadowMapSize;
    Frustum f;
    f.from(rect ? narrowed(lightViewProj, *rect, size, size) : lightViewProj);
    for (auto& [k, v] : shadowBatches) v.clear();
    for (const Item& it : items) {
      if (!it.renderer->castShadows || !f.sees(it.centre, it.radius)) continue;
      // A level plane facing up (the ground, a floor) can only shadow what lies
      // under it, out of sight: skipping it spares the map's biggest fill.
      if (it.mesh->flat && glm::normalize(glm::vec3(it.model[1])).y > 0.99f) continue;
      // Transparent and unlit parts cast none; the others only make depth, so each
      // run of them whose indices follow one another is one draw, whatever their
      // materials (a model of many materials casts in one call).
      const std::vector<SubMesh>& subs = it.mesh->subs;
      auto casts = [&](uint32_t s) {
        const Material& m = it.renderer->drawMaterial(static_cast<int>(s));
        return !m.transparent() && !m.unlit;
      };
      InstanceData d;
      d.model = it.model;
      for (uint32_t s = 0; s < subs.size();) {
        if (!casts(s)) {
          ++s;
          continue;
        }
        uint32_t e = s + 1;
        while (e < subs.size() && subs[e].firstIndex == subs[e - 1].firstIndex + subs[e - 1].indexCount && casts(e)) ++e;
        shadowBatches[BatchKey{it.mesh, s, 0, kLit, e - s}].push_back(d);
        s = e;
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    if (rect) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(rect->x0, rect->y0, rect->width(), rect->height());
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    stateShadow();
    shadow.use();
    shadow.set("uViewProj", lightViewProj);
    drawBatches(shadowBatches, true, nullptr, nullptr, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    shadowsOn = true;
  }

  // a minus b, as up to four rectangles appended to `out`.
  static void subtract(const PixelRect& a, const PixelRect& b, std::vector<PixelRect>& out) {
    const PixelRect c = a.clipped(b);
    if (c.empty()) {
      out.push_back(a);
      return;
    }
    for (const PixelRect& p :
         {PixelRect{a.x0, a.y0, a.x1, c.y0}, PixelRect{a.x0, c.y1, a.x1, a.y1},
          PixelRect{a.x0, c.y0, c.x0, c.y1}, PixelRect{c.x1, c.y0, a.x1, c.y1}})
      if (!p.empty()) out.push_back(p);
  }

  // `viewProj` narrowed to the pixels `rect` of a w x h picture: what it sees is
  // what can touch those pixels (for culling only).
  static glm::mat4 narrowed(const glm::mat4& viewProj, const PixelRect& rect, int w, int h) {
    const float ax0 = 2.0f * static_cast<float>(rect.x0) / static_cast<float>(w) - 1.0f;
    const float ax1 = 2.0f * static_cast<float>(rect.x1) / static_cast<float>(w) - 1.0f;
    const float ay0 = 2.0f * static_cast<float>(rect.y0) / static_cast<float>(h) - 1.0f;
    const float ay1 = 2.0f * static_cast<float>(rect.y1) / static_cast<float>(h) - 1.0f;
    const float sx = std::max((ax1 - ax0) * 0.5f, 1e-6f), sy = std::max((ay1 - ay0) * 0.5f, 1e-6f);
    const float cx = (ax0 + ax1) * 0.5f, cy = (ay0 + ay1) * 0.5f;
    return glm::scale(glm::mat4(1), glm::vec3(1 / sx, 1 / sy, 1)) *
           glm::translate(glm::mat4(1), glm::vec3(-cx, -cy, 0)) * viewProj;
  }

  // The pixels of a w x h picture seen through `viewProj` that points can touch
  // (one pixel more on each side); the whole picture when one of them lies
  // behind the eye.
  static PixelRect pointsRect(const glm::mat4& viewProj, const glm::vec3* pts, int n, int w,
                              int h) {
    const PixelRect all{0, 0, w, h};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < n; ++i) {
      const glm::vec4 c = viewProj * glm::vec4(pts[i], 1);
      if (c.w <= 1e-4f) return all;
      const float x = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(w);
      const float y = (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(h);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    const float big = 4.0f * static_cast<float>(std::max(w, h));
    if (x1 < -big || y1 < -big || x0 > big || y0 > big) return {};
    auto lim = [big](float v) { return std::clamp(v, -big, big); };
    return PixelRect{
        static_cast<int>(std::floor(lim(x0))) - 1, static_cast<int>(std::floor(lim(y0))) - 1,
        static_cast<int>(std::ceil(lim(x1))) + 1, static_cast<int>(std::ceil(lim(y1))) + 1}
        .clipped(all);
  }
  static void boxCorners(const glm::vec3& lo, const glm::vec3& hi, const glm::mat4& m,
                         glm::vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
      out[i] = glm::vec3(
          m * glm::vec4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 1));
  }
  static PixelRect boxRect(const glm::mat4& viewProj, const glm::vec3& lo, const glm::vec3& hi,
                           int w, int h) {
    glm::vec3 c[8];
    boxCorners(lo, hi, glm::mat4(1), c);
    return pointsRect(viewProj, c, 8, w, h);
  }

  // --- Pass states: the frame and the warm-up set the same ones. ---------------

  static void stateShadow() {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);  // the light's view is a plain rotation (no mirror)
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
  }
  static void stateOpaque() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the camera's view carries a mirror (see Camera::viewMatrix)
  }
  static void stateSky() {
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // its one triangle winds either way
  }
  static void stateWater() {
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
  }
  static void stateTransparent() {
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  static void stateParticles(bool additive) {
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }

  static glm::vec3 fogUniform(const RenderSettings& rs) {
    if (!rs.fog) return glm::vec3(0);
    if (rs.fogDensity > 0) return glm::vec3(rs.fogDensity, 0, 1);
    float k = 1.0f / std::max(rs.fogEnd - rs.fogStart, 1e-3f);
    return glm::vec3(k, -rs.fogStart * k, 1);
  }

  void setLighting(ShaderProgram& p, const View& v, const RenderSettings& rs, const Light* sun) {
    glm::vec3 toSun = sun ? -glm::normalize(sun->direction()) : glm::normalize(glm::vec3(0.3f, 1, 0.2f));
    glm::vec3 sunColor = sun ? sun->color * sun->intensity : glm::vec3(0);
    p.set("uSunDir", toSun);
    p.set("uSunColor", sunColor);
    p.set("uCamPos", v.pos);
    p.set("uFogColor", rs.effectiveFogColor());
    p.set("uFog", fogUniform(rs));
  }

  // Binds the lit program of `kind` with this view's uniforms (set once per view).
  bool useLit(Shading kind, const View& v, const RenderSettings& rs, const Light* sun) {
    ShaderProgram* p = litProgram(kind, fogExp2);
    if (!p) return false;
    p->use();
    if (litReady & (1u << kind)) return true;
    litReady |= 1u << kind;
    p->set("uViewProj", v.viewProj);
    // Texture space [0,1] and the depth bias folded into the light's matrix.
    glm::mat4 toTex = glm::translate(glm::mat4(1), glm::vec3(0.5f, 0.5f, 0.5f - shadowBias)) *
                      glm::scale(glm::mat4(1), glm::vec3(0.5f));
    p->set("uShadowMatrix", toTex * lightViewProj);
    p->set("uNormalOffset", normalOffset);
    p->set("uShadowAmount", shadowsOn ? shadowStrength : 0.0f);
    float amb = rs.ambientIntensity;
    p->set("uAmbSky", rs.ambientSky * amb);
    p->set("uAmbGround", rs.ambientGround * amb);
    p->set("uAmbRise", (rs.ambientSky - rs.ambientGround) * amb);
    setLighting(*p, v, rs, sun);
    return true;
  }

  // Draws a view into `fbo`; with `rect`, only those pixels (v.frustum then
  // narrowed to them, see narrowed()), the rest of the picture kept as it was.
  void renderView(const View& v, GLuint fbo, const RenderSettings& rs, const Light* sun,
                  const PixelRect* rect = nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, v.width, v.height);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    if (rect) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(rect->x0, rect->y0, rect->width(), rect->height());
    }
    // A perspective view with a sky needs no colour cleared: the dome, drawn
    // behind everything, covers every pixel nothing else does. Unless the water
    // goes first (see waterBeforeSky): it then finds the horizon colour under it.
    const bool dome = v.sky && !v.orthographic;
    const bool waterFirst = dome && v.effects && waterBeforeSky(v);
    glm::vec3 horizon = waterFirst ? underWater(rs) : rs.horizon();
    if (v.sky) glClearColor(horizon.r, horizon.g, horizon.b, 1);
    else glClearColor(v.background.r, v.background.g, v.background.b, v.background.a);
    glClear((dome && !waterFirst ? 0 : GL_COLOR_BUFFER_BIT) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    fogExp2 = rs.fog && rs.fogDensity > 0;
    litReady = 0;

    // Group what this view sees.
    for (auto& [k, b] : batches) b.clear();
    transparent.clear();
    // Big receivers are cut by where shadows can fall (main view, whole picture).
    splits.clear();
    const bool cut = v.main && !rect && shadowsOn && sun && shadowStrength > 0;
    const glm::vec3 toSun = sun ? -glm::normalize(sun->direction()) : glm::vec3(0, 1, 0);
    if (cut) findCasters();
    for (const Item& it : items) {
      if (!v.frustum.sees(it.centre, it.radius)) {
        if (v.main) ++stats.culled;
        continue;
      }
      if (v.main) {
        ++stats.instances;
        stats.triangles += it.mesh->triangles;
      }
      const bool split = cut && it.renderer->receiveShadows && splitShadow(it, v, toSun, splitPieces);
      const bool sliced = !it.mesh->subSlices.empty() && it.radius >= kBigReceiver;
      const bool shade = cut && it.renderer->receiveShadows && !it.renderer->castShadows;
      const std::vector<GpuMesh::Sphere>& parts = it.mesh->subSpheres;
      const float scale = it.mesh->radius > 0 ? it.radius / it.mesh->radius : 1.0f;
      for (uint32_t s = 0; s < it.mesh->subs.size(); ++s) {
        if (s < parts.size() &&
            !v.frustum.sees(glm::vec3(it.model * glm::vec4(parts[s].centre, 1)), parts[s].radius * scale))
          continue;
        const Material& m = it.renderer->drawMaterial(static_cast<int>(s));
        if (m.alpha() <= 0.0f) continue;
        const GLuint tex = textureFor(m.texture);
        BatchKey key{it.mesh, s, tex, shadingOf(m, tex != white)};
        InstanceData d = instanceOf(it.model, m, it.renderer->receiveShadows);
        const Shading plain = shadingOf(m, tex != white, false);
        if (m.transparent()) {
          transparent.push_back({glm::length(it.centre - v.pos), key, d});
        } else if (split && !m.unlit && plainBuilt(plain)) {
          splits.push_back({key, plain, d, splitPieces});
        } else if (sliced) {
          switch (cutPart(it, s, v, rect ? *rect : PixelRect{0, 0, v.width, v.height},
                          shade && !m.unlit && plainBuilt(plain), toSun, splitPieces)) {
            case PartCut::Whole: batches[key].push_back(d); break;
            case PartCut::Plain: batches[BatchKey{it.mesh, s, tex, plain}].push_back(d); break;
            case PartCut::Runs:
              if (!splitPieces.empty()) splits.push_back({key, plain, d, splitPieces});
              break;
          }
        } else {
          batches[key].push_back(d);
        }
      }
    }

    stateOpaque();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0);
    drawBatches(batches, false, &v, &rs, sun);
    drawSplits(v, rs, sun, rect);

    // Sky behind everything drawn so far: only uncovered pixels are touched.
    // An orthographic view (a map from above) keeps the horizon colour it was
    // cleared to: the dome is a perspective thing.
    if (waterFirst) {
      drawWater(v, rs, sun, true);
      drawSky(v, rs, sun, bandsUnderWater(v));
    } else {
      if (dome) drawSky(v, rs, sun, 0);
      if (v.effects) drawWater(v, rs, sun, false);
    }

    // Transparent surfaces, far to near, neighbours of the same kind merged.
    if (!transparent.empty()) {
      std::sort(transparent.begin(), transparent.end(),
                [](const TransparentItem& a, const TransparentItem& b) { return a.distance > b.distance; });
      stateTransparent();
      upload.clear();
      for (auto& t : transparent) upload.push_back(t.data);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(InstanceData)), upload.data(),
                   GL_STREAM_DRAW);
      size_t i = 0;
      while (i < transparent.size()) {
        size_t j = i + 1;
        const BatchKey& k = transparent[i].key;
        while (j < transparent.size() && transparent[j].key == k) ++j;
        if (useLit(k.kind, v, rs, sun)) {
          glBindVertexArray(k.mesh->vao);
          setInstanceAttribs(i);
          glBindTexture(GL_TEXTURE_2D, k.tex);
          const SubMesh& s = k.mesh->subs[k.sub];
          draw(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
               reinterpret_cast<void*>(static_cast<size_t>(s.firstIndex) * 4), static_cast<GLsizei>(j - i), false);
        }
        i = j;
      }
    }

    if (v.effects) drawParticles(v);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
  }

  // The kept picture of the main view (Renderer::renderKept): the view it shows,
  // the pieces drawn into it and into the shadow map.
  uint64_t keptBase = 0;  // 0: nothing kept
  uint64_t lastBase = 0;  // the view of the last frame drawn either way
  bool shadowKept = false;
  float shadowRadius = 0;
  Damage hiddenDamage;  // changed under a panel, not drawn yet
  std::vector<DrawnPiece> keptPieces, keptShadowPieces, pieces, shadowPieces;
  // Frames render() drew straight into the output in a row: after a few seconds
  // of a moving view the kept picture is let go (see Renderer::dropKeptPicture).
  int straightFrames = 0;
  static constexpr int kDropKeptAfter = 120;

  // Every object of the view as a piece: its rectangle on screen and, when it
  // casts a shadow, the rectangle its shadow can fall in (down to the lowest
  // surface that receives one) and its rectangle in the shadow map; every live
  // particle system too.
  std::unordered_map<uint64_t, size_t> keptAt, keptShadowAt;
  std::vector<glm::vec3> hull;
  void viewPieces(const View& v, const Light* sun, bool reuse) {
    pieces.clear();
    shadowPieces.clear();
    const PixelRect all{0, 0, v.width, v.height};
    const int size = options.shadowMapSize;
    float floorY = 1e30f;
    if (sun)
      for (const Item& it : items) {
        if (!it.renderer->receiveShadows) continue;
        float y = it.model[3].y;
        for (int i = 0; i < 3; ++i)
          y += std::min(it.model[i].y * it.mesh->boundsMin[i],
                        it.model[i].y * it.mesh->boundsMax[i]);
        floorY = std::min(floorY, y);
      }
    const glm::vec3 l = sun ? glm::normalize(sun->direction()) : glm::vec3(0, -1, 0);
    // What was kept: an object that looks as it did keeps its rectangles.
    keptAt.clear();
    keptShadowAt.clear();
    if (reuse) {
      for (size_t i = 0; i < keptPieces.size(); ++i) keptAt.emplace(keptPieces[i].key, i);
      for (size_t i = 0; i < keptShadowPieces.size(); ++i)
        keptShadowAt.emplace(keptShadowPieces[i].key, i);
    }
    for (const Item& it : items) {
      Fnv1a f;
      addLook(f, it);
      DrawnPiece p{reinterpret_cast<uintptr_t>(it.renderer), f.value(), {}};
      const bool casts = sun && it.renderer->castShadows;
      if (auto k = keptAt.find(p.key); k != keptAt.end() && keptPieces[k->second].look == p.look) {
        auto ks = keptShadowAt.find(p.key);
        if (!casts || ks != keptShadowAt.end()) {
          pieces.push_back(keptPieces[k->second]);
          if (casts) shadowPieces.push_back(keptShadowPieces[ks->second]);
          continue;
        }
      }
      // The mesh's vertices where it stands (its box when it has many), and with a
      // shadow, each one's shadow on the lowest receiver too: whatever the shadow
      // falls on lies between.
      hull.clear();
      const Mesh* src = it.mesh->source;
      if (src && src->vertexCount() <= kHullVertices) {
        for (const Vertex& vx : src->vertices)
          hull.emplace_back(it.model * glm::vec4(vx.position, 1));
      } else {
        hull.resize(8);
        boxCorners(it.mesh->boundsMin, it.mesh->boundsMax, it.model, hull.data());
      }
      const int n = static_cast<int>(hull.size());
      if (casts) {
        shadowPieces.push_back(
            {p.key, p.look, pointsRect(lightViewProj, hull.data(), n, size, size)});
        const float down = std::max(-l.y, 1e-3f);
        bool far = -l.y < 0.05f;
        for (int i = 0; i < n; ++i) {
          const float reach = std::max(hull[static_cast<size_t>(i)].y - floorY, 0.0f) / down;
          far = far || reach > 8.0f * shadowRadius;
          hull.push_back(hull[static_cast<size_t>(i)] + l * reach);
        }
        if (far) p.rect = all;
      }
      if (p.rect.empty())
        p.rect =
            pointsRect(v.viewProj, hull.data(), static_cast<int>(hull.size()), v.width, v.height);
      pieces.push_back(p);
    }
    for (ParticleSystem* ps : LiveList<ParticleSystem>::all()) {
      if (ps->particles().empty()) continue;
      const glm::mat4 m = ps->worldSpace ? glm::mat4(1) : ps->transform().worldMatrix();
      glm::vec3 lo(1e30f), hi(-1e30f);
      Fnv1a f;
      for (const Particle& q : ps->particles()) {
        const glm::vec3 pos = ps->worldSpace ? q.position : glm::vec3(m * glm::vec4(q.position, 1));
        const glm::vec4 c = ps->colorOf(q);
        const float size = ps->sizeOf(q);
        f.add(pos);
        f.add(c);
        f.add(size);
        lo = glm::min(lo, pos - glm::vec3(size));
        hi = glm::max(hi, pos + glm::vec3(size));
      }
      f.add(ps->additive);
      pieces.push_back({reinterpret_cast<uintptr_t>(ps) ^ 1u, f.value(),
                        boxRect(v.viewProj, lo, hi, v.width, v.height)});
    }
  }

  // The dome: rings of elevation (degrees), dense near the horizon where the
  // gradient's square root is steepest, so interpolating between them is exact to
  // a couple of 8-bit steps.
  static constexpr float kSkyRings[] = {-90, -60, -35, -20, -11, -6, -3.5f, -2, -1, -0.4f, 0, 0.4f, 1,
                                        2,   3.5f, 5.5f, 8, 11, 15, 20, 27, 35, 45, 57, 70, 90};
  static constexpr int kSkySegments = 32;
  void makeSkyDome() {
    const auto& rings = kSkyRings;
    constexpr int segments = kSkySegments;
    std::vector<glm::vec3> dirs;
    std::vector<uint32_t> idx;
    const int n = static_cast<int>(std::size(rings));
    for (int r = 0; r < n; ++r)
      for (int a = 0; a <= segments; ++a) {
        float el = glm::radians(rings[r]), az = glm::radians(360.0f * static_cast<float>(a) / segments);
        dirs.emplace_back(std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az));
      }
    for (int r = 0; r + 1 < n; ++r)
      for (int a = 0; a < segments; ++a) {
        auto i = static_cast<uint32_t>(r * (segments + 1) + a), up = i + segments + 1;
        idx.insert(idx.end(), {i, up, i + 1, i + 1, up, up + 1});
      }
    glGenVertexArrays(1, &skyVao);
    glGenBuffers(1, &skyVbo);
    glGenBuffers(1, &skyEbo);
    glBindVertexArray(skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dirs.size() * sizeof(glm::vec3)), dirs.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    skyIndices = static_cast<GLsizei>(idx.size());
    glGenVertexArrays(1, &sunVao);
    glGenBuffers(1, &sunVbo);
    glBindVertexArray(sunVao);
    glBindBuffer(GL_ARRAY_BUFFER, sunVbo);
    glBufferData(GL_ARRAY_BUFFER, 4 * sizeof(glm::vec3), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    glBindVertexArray(0);
  }

  static glm::mat4 viewRotProj(const View& v) { return v.proj * glm::mat4(glm::mat3(v.view)); }

  void useSky(const View& v, const RenderSettings& rs) {
    sky.use();
    sky.set("uViewRotProj", viewRotProj(v));
    sky.set("uTop", rs.top());
    sky.set("uHorizon", rs.horizon());
    sky.set("uBottom", rs.bottom());
  }

  // Directions of the quad around the sun: its glow fades to nothing (under half
  // an 8-bit step) about 35 degrees out, inside the quad's half-width of 40.
  static void sunQuad(const glm::vec3& toSun, glm::vec3 out[4]) {
    glm::vec3 right = glm::normalize(glm::cross(std::abs(toSun.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0), toSun));
    glm::vec3 up = glm::cross(toSun, right);
    const float k = 0.84f;  // tan 40 degrees
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) out[i] = glm::normalize(toSun + (right * corners[i][0] + up * corners[i][1]) * k);
  }

  void useSunGlow(const View& v, const glm::vec3& toSun, const glm::vec3& sunColor) {
    glm::vec3 quad[4];
    sunQuad(toSun, quad);
    glBindBuffer(GL_ARRAY_BUFFER, sunVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    sunGlow.use();
    sunGlow.set("uViewRotProj", viewRotProj(v));
    sunGlow.set("uSunDir", toSun);
    sunGlow.set("uSunColor", sunColor);
  }

  // How many of the dome's lowest bands of rings are wholly hidden in this view:
  // an opaque level top under the camera (the ground, a deck) covers every
  // direction below the horizon steeper than the one to its nearest edge (or
  // to the far plane).
  size_t hiddenSkyRings(const View& v) const {
    if (v.orthographic) return 0;
    const float n = v.proj[3][2] / (v.proj[2][2] - 1.0f), f = v.proj[3][2] / (v.proj[2][2] + 1.0f);
    float steepest = glm::half_pi<float>();  // radians below the horizon from which on the view meets ground
    for (const Item& it : items) {
      if (!it.mesh->levelTop) continue;
      const glm::mat4& m = it.model;
      // Only a top kept level and unturned in the world (scaled and moved).
      if (!levelAndUnturned(m)) continue;
      const Material& mat = it.renderer->drawMaterial(0);
      if (mat.transparent() || mat.alpha() <= 0.0f) continue;
      const glm::vec3 a = glm::vec3(m * glm::vec4(it.mesh->boundsMin, 1)),
                      b = glm::vec3(m * glm::vec4(it.mesh->boundsMax, 1));
      const glm::vec3 lo = glm::min(a, b), hi = glm::max(a, b);
      const float h = v.pos.y - hi.y;
      // Far enough above it that the near plane clips none of it in sight.
      if (h <= 2.5f * n) continue;
      float reach = std::min({v.pos.x - lo.x, hi.x - v.pos.x, v.pos.z - lo.z, hi.z - v.pos.z});
      reach = std::min(reach, std::sqrt(std::max(0.0f, 0.98f * f * 0.98f * f - h * h)));
      if (reach <= 0) continue;
      steepest = std::min(steepest, std::atan2(h, reach));
    }
    return bandsBelow(-glm::degrees(steepest));
  }

  // The sea seen from above it, the sky drawn after it: an ocean's water hides
  // most of the dome below the horizon, and the rasteriser would test every one
  // of those pixels against the depth only to find them hidden. Then the water
  // finds the colour the view was cleared to under it instead of the sky below
  // the horizon, and adds the difference itself (uSkyLift, uSkyDrop): exact
  // where nothing stands under the water. A part under the surface (a pillar's
  // foot) shows through it a little lighter than before, by at most a fifth of
  // the sky's drop below the horizon.
  // One surface only (a second over it would add the difference twice), clear
  // enough to see through by at most half, and the eye above its highest wave
  // (every pixel of it then looks down).
  bool waterBeforeSky(const View& v) const {
    const auto& all = LiveList<WaterSurface>::all();
    if (all.size() != 1 || waterFailed[0] || waterFailed[1]) return false;
    const WaterSurface& w = *all.front();
    if (w.transparency < 0 || w.transparency > 0.5f) return false;
    const glm::mat4 m = w.transform().worldMatrix();
    if (!levelAndUnturned(m)) return false;
    return v.pos.y > m[3][1] + std::abs(w.waveHeight) * m[1][1];
  }

  // The colour a view whose water goes first is cleared to, which shows only
  // through the water: in each channel the darker of the sky's horizon and bottom.
  static glm::vec3 underWater(const RenderSettings& rs) { return glm::min(rs.horizon(), rs.bottom()); }

  // Whether `m` keeps a mesh's up axis up and turns it about no axis (it may
  // scale and move it).
  static bool levelAndUnturned(const glm::mat4& m) {
    return m[0][1] == 0 && m[0][2] == 0 && m[1][0] == 0 && m[1][2] == 0 && m[2][0] == 0 && m[2][1] == 0 &&
           m[1][1] > 0;
  }

  // How many of the dome's lowest bands every direction of which meets the
  // water (see waterBeforeSky) nearer than the far plane.
  size_t bandsUnderWater(const View& v) const {
    const WaterSurface& w = *LiveList<WaterSurface>::all().front();
    const glm::mat4 m = w.transform().worldMatrix();
    const float near = v.proj[3][2] / (v.proj[2][2] - 1.0f), far = v.proj[3][2] / (v.proj[2][2] + 1.0f);
    const float wave = std::abs(w.waveHeight) * m[1][1];
    // Far enough above the highest crest that the near plane clips none of it in sight.
    if (v.pos.y - (m[3][1] + wave) <= 2.5f * near) return 0;
    // A look down meets the surface before it sinks to the lowest trough.
    const float h = v.pos.y - (m[3][1] - wave);
    const glm::vec2 half = 0.5f * w.size * glm::vec2(std::abs(m[0][0]), std::abs(m[2][2]));
    float reach = std::min({v.pos.x - (m[3][0] - half.x), m[3][0] + half.x - v.pos.x, v.pos.z - (m[3][2] - half.y),
                            m[3][2] + half.y - v.pos.z});
    reach = std::min(reach, std::sqrt(std::max(0.0f, 0.98f * far * 0.98f * far - h * h)));
    if (reach <= 0) return 0;
    return bandsBelow(-glm::degrees(std::atan2(h, reach)));
  }

  // The bands of the dome wholly at or below `degrees` of elevation. A band's
  // triangles lie at or below its upper ring (chords dip below a ring under the
  // horizon, never above it).
  static size_t bandsBelow(float degrees) {
    size_t bands = 0;
    while (bands + 1 < std::size(kSkyRings) && kSkyRings[bands + 1] <= degrees) ++bands;
    return bands;
  }

  // `hidden` bands at the bottom known hidden already (under the water).
  void drawSky(const View& v, const RenderSettings& rs, const Light* sun, size_t hidden) {
    stateSky();
    useSky(v, rs);
    glBindVertexArray(skyVao);
    // The rings under opaque ground are left out: the rasteriser would test
    // every one of their pixels against the depth only to find them hidden.
    const GLsizei skip = static_cast<GLsizei>(std::max(hidden, hiddenSkyRings(v))) * kSkySegments * 6;
    glDrawElements(GL_TRIANGLES, skyIndices - skip, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<size_t>(skip) * sizeof(uint32_t)));
    ++stats.drawCalls;
    if (!sun) return;
    // The glow only when its quad can be in sight: the sun within the view's
    // half-diagonal plus the quad's reach (about 57 degrees from the centre to a corner).
    const glm::vec3 toSun = -glm::normalize(sun->direction());
    const float tanV = 1.0f / v.proj[1][1], tanH = 1.0f / v.proj[0][0];
    const float reach = std::atan(std::sqrt(tanV * tanV + tanH * tanH)) + glm::radians(57.0f);
    if (reach < glm::pi<float>() && glm::dot(toSun, v.forward) < std::cos(reach)) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    useSunGlow(v, toSun, sun->color * sun->intensity);
    glBindVertexArray(sunVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats.drawCalls;
    glDisable(GL_BLEND);
  }

  // Built when a scene first has water: most levels have none, and the driver
  // keeps most of a megabyte for each program.
  ShaderProgram* waterProgram(bool glint) {
    ShaderProgram& p = water[glint ? 1 : 0];
    if (p.id()) return &p;
    if (waterFailed[glint ? 1 : 0]) return nullptr;
    std::string err;
    const std::string fs = glint ? shaders::withDefines(shaders::kWaterFragment, {"GLINT"}) : shaders::kWaterFragment;
    if (!p.build("water", shaders::kWaterVertex, fs.c_str(), &err)) {
      waterFailed[glint ? 1 : 0] = true;
      logError("the water shader does not build: " + err);
      return nullptr;
    }
    return &p;
  }

  ShaderProgram* useWater(bool glint, const View& v, const RenderSettings& rs, const Light* sun) {
    ShaderProgram* w = waterProgram(glint);
    if (!w) return nullptr;
    ShaderProgram& p = *w;
    p.use();
    p.set("uViewProj", v.viewProj);
    p.set("uTime", static_cast<float>(engine ? engine->clock().time() : 0.0));
    p.set("uSkyTint", glm::mix(rs.horizon(), rs.top(), 0.35f));
    setLighting(p, v, rs, sun);
    // The water has only the linear form: exponential squared fog is rare, and a
    // ramp from the camera to where that fog is nine tenths thick looks alike.
    if (rs.fog && rs.fogDensity > 0) p.set("uFog", glm::vec3(rs.fogDensity / 1.5f, 0.0f, 1.0f));
    return &p;
  }

  // Whether the sun's glint on a surface of this up direction can show in the
  // view: it lies around the sun's mirror image, at most a wave's tilt (twice,
  // as the reflection turns twice as far) plus the glint's own width away.
  static bool glintInView(const View& v, const glm::vec3& up, const Light* sun) {
    if (!sun || v.orthographic) return false;
    const glm::vec3 toSun = -glm::normalize(sun->direction());
    if (glm::dot(toSun, up) <= 0) return false;  // the sun is below the surface
    const glm::vec3 look = glm::reflect(toSun, up);  // the view direction that meets the glint
    const float tanV = 1.0f / v.proj[1][1], tanH = 1.0f / v.proj[0][0];
    const float reach = std::atan(std::sqrt(tanV * tanV + tanH * tanH)) + glm::radians(25.0f);
    return reach >= glm::pi<float>() || glm::dot(look, v.forward) >= std::cos(reach);
  }

  // `beforeSky`: drawn over the horizon colour, the sky after it (see waterBeforeSky).
  void drawWater(const View& v, const RenderSettings& rs, const Light* sun, bool beforeSky) {
    auto& all = LiveList<WaterSurface>::all();
    if (all.empty()) return;
    stateWater();
    for (WaterSurface* w : all) {
      const GpuMesh& g = waterGrid(w->resolution);
      const glm::mat4 model = w->transform().worldMatrix();
      ShaderProgram* program = useWater(glintInView(v, glm::normalize(glm::vec3(model[1])), sun), v, rs, sun);
      if (!program) continue;
      ShaderProgram& p = *program;
      float k = 6.2831853f / std::max(w->waveLength, 0.1f);
      p.set("uModel", model);
      p.set("uSize", w->size);
      p.set("uWave", glm::vec3(w->waveHeight, k, std::sqrt(9.81f * k) * w->waveSpeed));
      p.set("uDeep", w->deepColor);
      p.set("uRise", (w->shallowColor - w->deepColor) * 0.8f);
      p.set("uAlpha", 1.0f - std::clamp(w->transparency, 0.0f, 1.0f));
      p.set("uSkyLift", beforeSky ? rs.horizon() - underWater(rs) : glm::vec3(0));
      p.set("uSkyDrop", beforeSky ? rs.bottom() - rs.horizon() : glm::vec3(0));
      const GLsizei count = bindWaterInView(g, *w, model, v);
      if (count > 0) draw(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, 1, false);
    }
  }

  void useParticles(const View& v) {
    particle.use();
    particle.set("uViewProj", v.viewProj);
    particle.set("uCamRight", v.right);
    particle.set("uCamUp", v.up);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
  }

  void drawParticles(const View& v) {
    particlesAlpha.clear();
    particlesAdd.clear();
    for (ParticleSystem* ps : LiveList<ParticleSystem>::all()) {
      if (ps->particles().empty()) continue;
      glm::mat4 m = ps->worldSpace ? glm::mat4(1) : ps->transform().worldMatrix();
      auto& out = ps->additive ? particlesAdd : particlesAlpha;
      for (const Particle& p : ps->particles()) {
        glm::vec3 pos = ps->worldSpace ? p.position : glm::vec3(m * glm::vec4(p.position, 1));
        glm::vec4 c = ps->colorOf(p);
        if (c.a <= 0.003f) continue;
        out.push_back({glm::vec4(pos, ps->sizeOf(p)), c});
      }
    }
    if (particlesAlpha.empty() && particlesAdd.empty()) return;
    if (v.main) stats.particles = static_cast<int>(particlesAlpha.size() + particlesAdd.size());
    useParticles(v);
    size_t total = particlesAlpha.size() + particlesAdd.size();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(ParticleInstance)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(particlesAlpha.size() * sizeof(ParticleInstance)),
                    particlesAlpha.data());
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(particlesAlpha.size() * sizeof(ParticleInstance)),
                    static_cast<GLsizeiptr>(particlesAdd.size() * sizeof(ParticleInstance)), particlesAdd.data());
    auto drawRange = [&](size_t first, size_t count, bool additive) {
      if (!count) return;
      stateParticles(additive);
      size_t base = first * sizeof(ParticleInstance);
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(base));
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(base + 16));
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
      ++stats.drawCalls;
    };
    drawRange(0, particlesAlpha.size(), false);
    drawRange(particlesAlpha.size(), particlesAdd.size(), true);
  }

  // Copies the main view's picture into the output.
  void present(GLuint framebuffer, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    const bool same = scene.w == width && scene.h == height;
    glBlitFramebuffer(0, 0, scene.w, scene.h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    ++stats.drawCalls;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  }

  // Whether renderView may cut a renderer's mesh into pieces, and it is a big
  // receiver (see kBigReceiver). An uploaded mesh's faces are known; one not
  // uploaded yet (hidden when the scene was prepared) is looked at.
  bool bigCuttable(MeshRenderer& r) const {
    if (!r.receiveShadows) return false;
    const Mesh& m = *r.mesh;
    const float radius = glm::length(m.boundsMax - m.boundsMin) * 0.5f * maxScale(r.transform().worldMatrix());
    if (radius < kBigReceiver) return false;
    // A receiver in parts that casts no shadow (a track's road) is cut part by part.
    if (!r.castShadows && m.subMeshes.size() > 1) return true;
    if (auto it = meshes.find(&m); it != meshes.end()) return !it->second.second.faces.empty();
    return m.subMeshes.size() == 1 && convexFlat(m) && !facesOf(m).empty();
  }

  // The lit and water programs an earlier scene needed and this one does not go
  // (about a megabyte of the driver's each): a scene after a race or a level holds
  // what it shows, not what was shown before. One needed again is built then.
  void dropUnneeded(const std::set<std::pair<Shading, GLuint>>& opaque,
                    const std::set<std::pair<Shading, GLuint>>& see, bool anyWater) {
    bool needed[kShadings] = {};
    for (const auto* uses : {&opaque, &see})
      for (const auto& [kind, tex] : *uses) needed[kind] = true;
    for (int k = 0; k < kShadings; ++k)
      for (int f = 0; f < 2; ++f)
        if (!needed[k] || f != (fogExp2 ? 1 : 0)) lit[k][f].destroy();
    if (!anyWater)
      for (ShaderProgram& w : water) w.destroy();
  }

  // Draws every program in every state a frame can use, once, into a single pixel
  // of each offscreen picture, so a rasteriser that compiles its code per state
  // combination (Mesa's llvmpipe: tens of milliseconds each) does it now rather
  // than in the middle of a level. The pixel is cleared again afterwards.
  void warmUp(World& world, int outputFramebuffer, GLuint keptLike, bool keptFirst) {
    warmLater.clear();  // the last scene's
    const RenderSettings* rsp = RenderSettings::current();
    const RenderSettings& rs = rsp ? *rsp : RenderSettings::defaults();
    fogExp2 = rs.fog && rs.fogDensity > 0;
    std::set<std::pair<Shading, GLuint>> opaque, see;
    for (MeshRenderer* r : world.findAll<MeshRenderer>(true)) {
      if (!r->mesh || r->mesh->triangleCount() == 0) continue;
      const bool cut = bigCuttable(*r);
      for (size_t i = 0; i < r->mesh->subMeshes.size(); ++i) {
        const Material& m = r->drawMaterial(static_cast<int>(i));
        const GLuint tex = textureFor(m.texture);
        const std::pair<Shading, GLuint> use{shadingOf(m, tex != white), tex};
        (m.transparent() ? see : opaque).insert(use);
        if (cut && !m.transparent()) opaque.insert({shadingOf(m, tex != white, false), tex});
      }
    }
    const bool anyWater = !world.findAll<WaterSurface>(true).empty();
    const bool anyParticles = !world.findAll<ParticleSystem>(true).empty();
    dropUnneeded(opaque, see, anyWater);
    // Every program first; then the compiler's built-ins go, before the draws
    // below make the rasteriser's code, so that the two never hold memory at once.
    for (const auto* uses : {&opaque, &see})
      for (const auto& [kind, tex] : *uses) litProgram(kind, fogExp2);
    if (anyWater)
      for (bool glint : {false, true}) waterProgram(glint);
    releaseCompiler();
    returnFreeHeap();  // the built-ins' blocks, before the draws below peak
    const GpuMesh* fresh = meshFor(warmMesh);
    const GpuMesh* moved = meshFor(warmMeshMoved);
    if (!fresh || !moved) return;

    const InstanceData d = instanceOf(glm::mat4(0.0f), Material{}, true);
    const InstanceData two[2] = {d, d};
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof two, two, GL_STREAM_DRAW);
    // A mesh's instance pointers move with every batch (setInstanceAttribs), and
    // the GL then lays its vertex inputs out another way than for a mesh whose
    // pointers stay put: the driver's vertex code differs between the two. Each
    // program is warmed with both: `fresh` as uploaded, `moved` after its
    // pointers moved as a frame moves them.
    glBindVertexArray(moved->vao);
    shadow.use();
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, 1, 1);
    for (int i = 0; i < 8; ++i) {
      setInstanceAttribs(static_cast<size_t>(i % 2));
      glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
    }
    // The shadow pass, whole and in part: a frame of either kind of scene draws it.
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    // At the map's size, as a frame draws it: a part cleared is then a part of it.
    glViewport(0, 0, options.shadowMapSize, options.shadowMapSize);
    for (bool part : {false, true}) {
      warmClear(part, GL_DEPTH_BUFFER_BIT);
      stateShadow();
      shadow.use();
      shadow.set("uViewProj", glm::mat4(1));
      for (const GpuMesh* quad : {fresh, moved}) {
        glBindVertexArray(quad->vao);
        setInstanceAttribs(0);
        glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
      }
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // The targets, each drawn by a pass of steps, one step a program. What the
    // scene's first frames draw is readied now, the rest left for later
    // (warmUpMore): a menu opens on a view kept in a picture and draws into the
    // window only once its camera moves. A level's camera moves from the start:
    // all of it now (its kept picture costs little once the programs are ready,
    // and a level may have no idle moment before a pause).
    const GLuint output = static_cast<GLuint>(std::max(outputFramebuffer, 0));
    std::vector<WarmPass> now, later;
    if (keptLike) {
      now.push_back({keptLike, false, false});
      now.push_back({keptLike, true, false});
    }
    (keptFirst ? later : now).push_back({output, false, false});
    for (auto& [name, t] : targets) (keptFirst ? later : now).push_back({t.fbo, false, true});
    std::vector<WarmDraw> draws;
    for (auto [kind, tex] : opaque) draws.push_back({WarmDraw::Opaque, kind, tex});
    draws.push_back({WarmDraw::Rest, 0, 0});
    for (auto [kind, tex] : see) draws.push_back({WarmDraw::Transparent, kind, tex});
    for (const WarmPass& pass : now)
      for (const WarmDraw& w : draws) warmStep(pass, w, anyWater, anyParticles);
    for (const WarmPass& pass : later)
      for (const WarmDraw& w : draws)
        warmLater.push_back([this, pass, w, anyWater, anyParticles] { warmStep(pass, w, anyWater, anyParticles); });
    glBindFramebuffer(GL_FRAMEBUFFER, output);
    lastPicture = lastPrint = 0;
    keptBase = lastBase = 0;
    shadowKept = false;
  }

  // A target to warm: after a clear of all of it (a picture drawn whole), or of
  // part of it under a scissor (a kept picture brought up to date). The
  // rasteriser's code for a draw depends on what came before it: a program
  // warmed only one way compiles again the first time it is drawn the other.
  struct WarmPass {
    GLuint fbo;
    bool part;
    bool target;  // a camera's render target, which clears its colour too
  };
  // One thing a pass draws: a lit kind with its texture, or the rest (sky, sun,
  // water, particles).
  struct WarmDraw {
    enum Kind { Opaque, Transparent, Rest } what;
    Shading kind;
    GLuint tex;
  };
  static void warmClear(bool part, GLbitfield bits) {
    if (part) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 0, 1, 1);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(GL_TRUE);
    glClear(bits);
  }
  // Draws `w` in `pass`, showing nothing (a pixel-sized view, instances of no
  // size): each lit program with a mesh as uploaded and with one whose pointers
  // moved. Leaves the GL as a frame expects to find it.
  void warmStep(const WarmPass& pass, const WarmDraw& w, bool anyWater, bool anyParticles) {
    const GpuMesh* fresh = meshFor(warmMesh);
    const GpuMesh* moved = meshFor(warmMeshMoved);
    if (!fresh || !moved) return;
    const RenderSettings* rsp = RenderSettings::current();
    const RenderSettings& rs = rsp ? *rsp : RenderSettings::defaults();
    const Light* sun = Light::sun();
    fogExp2 = rs.fog && rs.fogDensity > 0;
    View v;
    v.viewProj = glm::mat4(1);
    const InstanceData d = instanceOf(glm::mat4(0.0f), Material{}, true);
    const InstanceData two[2] = {d, d};
    glBindFramebuffer(GL_FRAMEBUFFER, pass.fbo);
    glViewport(0, 0, 1, 1);
    // A view with a sky clears no colour (see renderView) unless it has water;
    // a target's camera does.
    warmClear(pass.part, (pass.target || anyWater ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    litReady = 0;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof two, two, GL_STREAM_DRAW);
    if (w.what != WarmDraw::Rest) {
      if (w.what == WarmDraw::Opaque) stateOpaque();
      else stateTransparent();
      if (useLit(w.kind, v, rs, sun)) {
        glBindTexture(GL_TEXTURE_2D, w.tex);
        for (const GpuMesh* quad : {fresh, moved}) {
          glBindVertexArray(quad->vao);
          setInstanceAttribs(0);
          glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
        }
      }
    } else {
      stateSky();
      useSky(v, rs);
      glBindVertexArray(skyVao);
      glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      useSunGlow(v, glm::vec3(0, 1, 0), glm::vec3(0));
      glBindVertexArray(sunVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDisable(GL_BLEND);
      if (anyWater) {
        stateWater();
        for (bool glint : {false, true}) {
          if (!useWater(glint, v, rs, sun)) continue;
          glBindVertexArray(waterGrid(1).vao);
          glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
        }
      }
      if (anyParticles) {
        useParticles(v);
        const ParticleInstance p[2] = {{glm::vec4(0), glm::vec4(0)}, {glm::vec4(0), glm::vec4(0)}};
        glBufferData(GL_ARRAY_BUFFER, sizeof p, p, GL_STREAM_DRAW);
        // As the particles' pointers stand now and once they have moved (each
        // kind of particle is drawn from its own place in the buffer).
        for (int i = 0; i < 10; ++i) {
          const size_t at = (i >= 2 && i < 9 ? i % 2 : 0) * sizeof(ParticleInstance);
          stateParticles(i % 2 == 1);
          glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(at));
          glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(at + 16));
          glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 1);
        }
      }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    litReady = 0;
  }

  // What prepare() left to warm later, one step a call of Renderer::warmUpMore(),
  // and the stand-in kept picture those steps draw into.
  std::deque<std::function<void()>> warmLater;
  RenderTarget warmKept;

  // The copy of the 3D view's picture into the window (present) compiles code of
  // its own the first time, which the driver keeps for the context's life: drawn
  // once, from the stand-in kept picture into pixel (0, 0) of `output`, at a
  // scene's preparation (see prepare()).
  bool copyReady = false;
  void warmCopy(GLuint output) {
    if (copyReady || !warmKept.fbo) return;
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, warmKept.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, output);
    glBlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, output);
    copyReady = true;
  }

  std::shared_ptr<Mesh> warmMesh, warmMeshMoved;

  static View viewOf(const Camera& c, int w, int h) {
    View v;
    v.view = c.viewMatrix();
    v.proj = c.projectionMatrix(static_cast<float>(w) / static_cast<float>(std::max(h, 1)));
    v.viewProj = v.proj * v.view;
    const Transform& t = c.transform();
    v.pos = t.position();
    glm::quat q = t.rotation();
    v.right = q * glm::vec3(1, 0, 0);
    v.up = q * glm::vec3(0, 1, 0);
    v.forward = q * glm::vec3(0, 0, 1);
    v.sky = c.clearToSky;
    v.background = c.backgroundColor;
    v.effects = c.drawEffects;
    v.width = w;
    v.height = h;
    v.orthographic = c.orthographic;
    v.frustum.from(v.viewProj);
    return v;
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() { shutdown(); }

bool Renderer::ready() const { return impl_->ready; }
const RenderStats& Renderer::stats() const { return impl_->stats; }

int Renderer::programs() const {
  const Impl& d = *impl_;
  int n = 0;
  for (const auto& row : d.lit)
    for (const ShaderProgram& p : row) n += p.id() ? 1 : 0;
  for (const ShaderProgram* p : {&d.shadow, &d.sky, &d.sunGlow, &d.particle, &d.water[0], &d.water[1]})
    n += p->id() ? 1 : 0;
  return n;
}

void Renderer::setRenderScale(float scale) { impl_->renderScale = std::clamp(scale, 0.5f, 1.0f); }
float Renderer::renderScale() const { return impl_->renderScale; }

bool Renderer::init(const RendererOptions& options, std::string* error) {
  Impl& d = *impl_;
  if (d.ready) return true;
  d.options = options;
  d.options.shadowMapSize = std::clamp(options.shadowMapSize, 256, 8192);
  std::string err;
  if (!d.shadow.build("shadow", shaders::kShadowVertex, shaders::kShadowFragment, &err) ||
      !d.sky.build("sky", shaders::kSkyVertex, shaders::kSkyFragment, &err) ||
      !d.sunGlow.build("sun", shaders::kSunVertex, shaders::kSunFragment, &err) ||
      !d.particle.build("particle", shaders::kParticleVertex, shaders::kParticleFragment, &err)) {
    if (error) *error = err;
    return false;
  }
  if (!d.litProgram(kLit, false)) {
    if (error) *error = "the lit shader does not build (see the log)";
    return false;
  }
  const uint8_t px[4] = {255, 255, 255, 255};
  d.white = d.makeTexture(1, 1, px);
  glGenBuffers(1, &d.instanceVbo);
  d.makeSkyDome();
  d.warmMesh = std::make_shared<Mesh>(makePlane(1));
  d.warmMeshMoved = std::make_shared<Mesh>(makePlane(1));

  glGenTextures(1, &d.shadowTex);
  glBindTexture(GL_TEXTURE_2D, d.shadowTex);
  // 16 bits are plenty over the light's few hundred metres, and half the memory
  // traffic of 24.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, d.options.shadowMapSize, d.options.shadowMapSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &d.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, d.shadowTex, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    if (error) *error = "the shadow map framebuffer is incomplete";
    return false;
  }

  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  glGenVertexArrays(1, &d.particleVao);
  glGenBuffers(1, &d.particleCornerVbo);
  glGenBuffers(1, &d.particleVbo);
  glBindVertexArray(d.particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.particleCornerVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, d.particleVbo);
  for (GLuint loc = 1; loc <= 2; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
    glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>((loc - 1) * 16));
  }
  glBindVertexArray(0);
  d.ready = true;
  // The UI draws render targets (the minimap) and named textures through this.
  TextureSource::get().setLookup([this](const std::string& name) -> std::optional<UiTexture> {
    Impl& i = *impl_;
    if (!i.ready) return std::nullopt;
    if (auto it = i.targets.find(name); it != i.targets.end())
      return UiTexture{it->second.color, it->second.w, it->second.h, true};
    Image probe;
    if (!i.textures.count(name) && !makeProceduralTexture(name, probe, 1)) return std::nullopt;
    GLuint t = i.textureFor(name);
    if (t == i.white) return std::nullopt;
    return UiTexture{t, 256, 256, false};
  });
  return true;
}

void Renderer::shutdown() {
  Impl& d = *impl_;
  if (!d.ready) return;
  if (TextureSource* s = TextureSource::find()) s->setLookup({});
  for (auto& [k, v] : d.meshes) Impl::freeMesh(v.second);
  for (auto& [k, v] : d.waterGrids) Impl::freeMesh(v);
  for (auto& [k, t] : d.textures)
    if (t != d.white) glDeleteTextures(1, &t);
  for (auto& [k, t] : d.targets) {
    Impl::freeTarget(t);
    if (d.engine && Engine::current() == d.engine) d.engine->service<TextureTable>().remove(k);
  }
  Impl::freeTarget(d.scene);
  Impl::freeTarget(d.warmKept);
  d.warmLater.clear();
  d.pendingTextures.clear();
  d.meshes.clear();
  d.waterGrids.clear();
  d.waterGridIndices.clear();
  if (d.waterInViewEbo) glDeleteBuffers(1, &d.waterInViewEbo);
  d.waterInViewEbo = 0;
  d.textures.clear();
  d.targets.clear();
  d.warmMesh.reset();
  d.warmMeshMoved.reset();
  d.lastPicture = 0;
  glDeleteTextures(1, &d.white);
  glDeleteTextures(1, &d.shadowTex);
  glDeleteFramebuffers(1, &d.shadowFbo);
  glDeleteBuffers(1, &d.instanceVbo);
  glDeleteBuffers(1, &d.particleVbo);
  glDeleteBuffers(1, &d.particleCornerVbo);
  glDeleteVertexArrays(1, &d.particleVao);
  glDeleteVertexArrays(1, &d.skyVao);
  glDeleteBuffers(1, &d.skyVbo);
  glDeleteBuffers(1, &d.skyEbo);
  glDeleteVertexArrays(1, &d.sunVao);
  glDeleteBuffers(1, &d.sunVbo);
  for (auto& row : d.lit)
    for (auto& p : row) p.destroy();
  d.shadow.destroy();
  d.sky.destroy();
  d.sunGlow.destroy();
  for (auto& p : d.water) p.destroy();
  d.particle.destroy();
  d.copyReady = false;
  d.ready = false;
}

void Renderer::prepare(World& world) {
  Impl& d = *impl_;
  if (!d.ready) return;
  d.engine = Engine::current();
  d.startTextures(world);
  d.finishTextures();
  d.colliderMeshes.clear();
  for (Collider* c : world.findAll<Collider>(true))
    if (c->mesh) d.colliderMeshes.insert(c->mesh.get());
  // The last scene's meshes this one has nowhere go, GPU copy and all, and so do
  // the models nothing holds any more (a race's track after the race): a scene
  // that shows them again makes and uploads them again.
  std::set<const Mesh*> shown;
  for (MeshRenderer* r : world.findAll<MeshRenderer>(true))
    if (r->mesh) shown.insert(r->mesh.get());
  for (auto it = d.meshes.begin(); it != d.meshes.end();) {
    if (shown.count(it->first)) {
      ++it;
      continue;
    }
    Impl::freeMesh(it->second.second);
    it = d.meshes.erase(it);
  }
  if (Engine::current()) Assets::get().dropUnused<Mesh>();
  for (MeshRenderer* r : world.findAll<MeshRenderer>(true)) d.prepareRenderer(*r);
  for (WaterSurface* w : world.findAll<WaterSurface>(true)) d.waterGrid(w->resolution);
  for (Camera* c : world.findAll<Camera>(true))
    if (!c->targetTexture.empty()) d.targetFor(c->targetTexture, c->targetWidth, c->targetHeight);
  GLint output = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &output);
  // The last scene's kept picture (a menu's standing view) is of no use to this
  // one: made again, at the window's size, when a view stands still. A pixel of
  // the same formats stands in for it meanwhile.
  dropKeptPicture();
  // Its sides are not powers of two, as a window's mostly are not: reading such a
  // texture takes code of its own. Kept while steps left for later draw into it.
  Impl::freeTarget(d.warmKept);
  const GLuint like = Impl::makeTarget(d.warmKept, 3, 3) ? d.warmKept.fbo : 0;
  // Which frames come first: a view kept in a picture (a menu's standing camera,
  // no camera drawing into a texture) or a view drawn straight into the window.
  const Camera* main = Camera::main();
  bool keptFirst = main && d.renderScale >= 0.999f;
  for (const Camera* c : world.findAll<Camera>())
    if (!c->targetTexture.empty()) keptFirst = false;
  d.warmUp(world, output, like, keptFirst);
  // A kept view is brought up to date by clearing parts of it and of the shadow
  // map, which a rasteriser does by drawing (code of its own, per format).
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (like) {
    glBindFramebuffer(GL_FRAMEBUFFER, like);
    glViewport(0, 0, 3, 3);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);  // drawn whole again before use
  glViewport(0, 0, d.options.shadowMapSize, d.options.shadowMapSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // A view drawn straight (a level, a race) is drawn offscreen and copied into the
  // window once it stands (a held camera, a pause), and always when drawn at a
  // lower resolution: the copy compiles code of its own the first time. Readied
  // now, while the window's pixels are still to be drawn whole, by every scene: a
  // menu (which opens on a kept view) for the level or race after it. Made in an
  // idle moment instead, its code would come after the compiler's pages were
  // handed back (releaseIdleDriverCode) and hold about 20 MB of them for as long
  // as the menu is shown, and through the next scene's preparation.
  if (like) {
    d.warmCopy(static_cast<GLuint>(std::max(output, 0)));
    if (d.renderScale < 0.999f) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, like);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(std::max(output, 0)));
      glBlitFramebuffer(0, 0, 1, 1, 0, 0, 2, 2, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(std::max(output, 0)));
  if (d.warmLater.empty()) Impl::freeTarget(d.warmKept);
}

bool Renderer::warmUpMore() {
  Impl& d = *impl_;
  if (!d.ready || d.warmLater.empty()) return false;
  GLint output = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &output);
  const std::function<void()> step = std::move(d.warmLater.front());
  d.warmLater.pop_front();
  step();
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(std::max(output, 0)));
  if (d.warmLater.empty()) Impl::freeTarget(d.warmKept);
  return !d.warmLater.empty();
}

void Renderer::startTextures(World& world) { impl_->startTextures(world); }

uint32_t Renderer::texture(const std::string& name) {
  Impl& d = *impl_;
  if (!d.ready) return 0;
  if (auto it = d.targets.find(name); it != d.targets.end()) return it->second.color;
  return d.textureFor(name);
}

bool Renderer::showsSame(Engine& engine, int width, int height) {
  Impl& d = *impl_;
  if (!d.ready || width <= 0 || height <= 0 || d.lastPicture == 0) return false;
  Camera* cam = Camera::main();
  if (!cam) return false;
  d.engine = &engine;
  const RenderSettings* rsp = RenderSettings::current();
  d.gather();
  return d.fingerprint(cam, width, height, rsp ? *rsp : RenderSettings::defaults(), Light::sun()) == d.lastPicture;
}

uint64_t Renderer::viewPrint(Engine& engine, int width, int height) {
  Impl& d = *impl_;
  if (!d.ready || width <= 0 || height <= 0) return 0;
  d.engine = &engine;
  const RenderSettings* rsp = RenderSettings::current();
  d.gather();
  return d.fingerprint(Camera::main(), width, height, rsp ? *rsp : RenderSettings::defaults(), Light::sun());
}

bool Renderer::viewKeepable(Engine& engine, int width, int height) {
  Impl& d = *impl_;
  if (!d.ready || width <= 0 || height <= 0 || d.renderScale < 0.999f) return false;
  d.engine = &engine;
  return Camera::main() && Camera::textureCameras().empty();
}

bool Renderer::viewStands(Engine& engine, int width, int height) {
  Impl& d = *impl_;
  if (d.lastBase == 0 || !viewKeepable(engine, width, height)) return false;
  const Camera* cam = Camera::main();
  const RenderSettings* rsp = RenderSettings::current();
  return d.basePrint(cam, width, height, rsp ? *rsp : RenderSettings::defaults(), Light::sun()) ==
         d.lastBase;
}

void Renderer::dropKeptPicture() {
  Impl& d = *impl_;
  Impl::freeTarget(d.scene);
  d.keptBase = d.lastBase = 0;
  d.lastPicture = d.lastPrint = 0;
  d.shadowKept = false;
  d.keptPieces.clear();
  d.keptShadowPieces.clear();
  d.straightFrames = 0;
}

bool Renderer::keepsPicture() const { return impl_->scene.fbo != 0; }

uint32_t Renderer::keptFramebuffer() const {
  return impl_->keptBase ? impl_->scene.fbo : 0;
}
uint32_t Renderer::keptTexture() const {
  return impl_->keptBase ? impl_->scene.color : 0;
}

Damage Renderer::renderKept(Engine& engine, int width, int height,
                            const std::vector<PixelRect>* hidden) {
  Impl& d = *impl_;
  d.stats = {};
  const PixelRect all{0, 0, width, height};
  if (!d.ready || width <= 0 || height <= 0) return {};
  Impl::releaseCompiler();
  d.engine = &engine;
  const RenderSettings* rsp = RenderSettings::current();
  const RenderSettings& rs = rsp ? *rsp : RenderSettings::defaults();
  const Light* sun = Light::sun();
  Camera* cam = Camera::main();
  d.lastPicture = 0;  // `scene` is this picture now
  d.straightFrames = 0;
  if (!Impl::makeTarget(d.scene, width, height)) {
    logError("the 3D view's offscreen picture is incomplete");
    d.keptBase = d.lastBase = 0;
    return {};
  }
  d.gather();
  if (!cam) {
    glBindFramebuffer(GL_FRAMEBUFFER, d.scene.fbo);
    glViewport(0, 0, width, height);
    const glm::vec3 h = rs.horizon();
    glClearColor(h.r, h.g, h.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    d.keptBase = d.lastBase = 0;
    d.keptPieces.clear();
    return Damage(all);
  }
  const uint64_t base = d.basePrint(cam, width, height, rs, sun);
  const View v = Impl::viewOf(*cam, width, height);
  const bool shadows = sun && sun->shadows && d.options.shadows;
  if (shadows) d.setupLight(v, rs, *sun);
  bool whole = base != d.keptBase;
  d.viewPieces(v, shadows ? sun : nullptr, !whole);
  Damage dirty = whole ? Damage(all) : changedArea(d.keptPieces, d.pieces, all);
  // Most of the picture changed: drawing it all costs no more.
  if (dirty.area() > 0.7 * all.area()) {
    whole = true;
    dirty = Damage(all);
  }
  // What lies under a nearly opaque panel waits, and is drawn when the caller
  // says so (or as soon as it is no longer under one).
  if (whole) {
    d.hiddenDamage = Damage();
  } else {
    Damage now;
    Damage waiting = d.hiddenDamage;
    waiting.add(dirty);
    d.hiddenDamage = Damage();
    std::vector<PixelRect> open, next;
    for (const PixelRect& r : waiting.rects()) {
      // The parts of r outside every panel are drawn now; r waits as a whole.
      open.assign(1, r);
      if (hidden)
        for (const PixelRect& h : *hidden) {
          next.clear();
          for (const PixelRect& o : open) Impl::subtract(o, h, next);
          open.swap(next);
        }
      if (!(open.size() == 1 && open[0] == r)) d.hiddenDamage.add(r);
      for (const PixelRect& o : open) now.add(o);
    }
    dirty = now;
  }
  if (shadows) {
    const int size = d.options.shadowMapSize;
    if (whole || !d.shadowKept) {
      d.drawShadowMap(nullptr);
    } else {
      const Damage map = changedArea(d.keptShadowPieces, d.shadowPieces, {0, 0, size, size});
      if (map.area() > 0.7 * size * size)
        d.drawShadowMap(nullptr);
      else
        for (const PixelRect& r : map.rects()) d.drawShadowMap(&r);
    }
  }
  d.shadowsOn = shadows;
  if (whole) {
    d.renderView(v, d.scene.fbo, rs, sun);
  } else {
    for (const PixelRect& r : dirty.rects()) {
      View dv = v;
      dv.frustum.from(Impl::narrowed(v.viewProj, r, width, height));
      d.renderView(dv, d.scene.fbo, rs, sun, &r);
    }
    d.stats.reused = dirty.empty();
  }
  d.keptBase = d.lastBase = base;
  d.shadowKept = shadows;
  std::swap(d.keptPieces, d.pieces);
  std::swap(d.keptShadowPieces, d.shadowPieces);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(0);
  return dirty;
}

void Renderer::render(Engine& engine, int width, int height, uint32_t framebuffer) {
  Impl& d = *impl_;
  d.stats = {};
  if (!d.ready || width <= 0 || height <= 0) return;
  Impl::releaseCompiler();
  d.engine = &engine;
  const RenderSettings* rsp = RenderSettings::current();
  const RenderSettings& rs = rsp ? *rsp : RenderSettings::defaults();
  const Light* sun = Light::sun();
  Camera* cam = Camera::main();
  d.gather();
  d.lastBase = cam ? d.basePrint(cam, width, height, rs, sun) : 0;

  if (!cam) {
    d.lastPicture = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glm::vec3 h = rs.horizon();
    glClearColor(h.r, h.g, h.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(0);
    return;
  }

  // The picture is drawn offscreen when it is smaller than the output, and when the
  // view stood still since the last frame (it will likely stand still in the next
  // ones too, which then only copy it); else straight into the output.
  uint64_t print = d.fingerprint(cam, width, height, rs, sun);
  const bool scaled = d.renderScale < 0.999f;
  if (print != 0 && print == d.lastPicture) {
    View v = Impl::viewOf(*cam, d.scene.w, d.scene.h);
    for (const Item& it : d.items) {
      if (!v.frustum.sees(it.centre, it.radius)) {
        ++d.stats.culled;
        continue;
      }
      ++d.stats.instances;
      d.stats.triangles += it.mesh->triangles;
    }
    d.stats.reused = true;
    d.present(framebuffer, width, height);
    glUseProgram(0);
    return;
  }
  const bool still = print != 0 && print == d.lastPrint;
  d.lastPrint = print;
  d.keptBase = 0;  // the picture and the shadow map are drawn anew here
  d.shadowKept = false;
  const bool offscreen = scaled || still;
  d.straightFrames = offscreen ? 0 : d.straightFrames + 1;
  if (d.straightFrames >= Impl::kDropKeptAfter && d.scene.fbo) Impl::freeTarget(d.scene);  // keptBase is 0 here
  int vw = width, vh = height;
  GLuint target = framebuffer;
  if (offscreen) {
    vw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * d.renderScale)));
    vh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * d.renderScale)));
    if (!Impl::makeTarget(d.scene, std::min(vw, 8192), std::min(vh, 8192)))
      logError("the 3D view's offscreen picture is incomplete");
    vw = d.scene.w;
    vh = d.scene.h;
    target = d.scene.fbo;
  }

  d.shadowsOn = false;
  if (sun && sun->shadows && d.options.shadows) d.shadowPass(Impl::viewOf(*cam, vw, vh), rs, *sun);

  for (Camera* tc : Camera::textureCameras()) {
    RenderTarget& t = d.targetFor(tc->targetTexture, tc->targetWidth, tc->targetHeight);
    View v = Impl::viewOf(*tc, t.w, t.h);
    v.main = false;
    d.renderView(v, t.fbo, rs, sun);
    ++d.stats.targetViews;
  }

  d.renderView(Impl::viewOf(*cam, vw, vh), target, rs, sun);
  d.lastPicture = offscreen ? print : 0;
  if (offscreen) d.present(framebuffer, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glUseProgram(0);
}

}  // namespace sd
