#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>

#include "engine/engine.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/light.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/particle_system.h"
#include "engine/gfx/procedural_texture.h"
#include "engine/gfx/render_settings.h"
#include "engine/gfx/texture_table.h"
#include "engine/gfx/water_surface.h"
#include "render/gl.h"
#include "render/shader.h"
#include "render/shaders.h"
#if __has_include("render/ui/texture_source.h")
#include "render/ui/texture_source.h"
#define SD_HAVE_UI_TEXTURES 1
#endif

namespace sd {

namespace {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  std::vector<SubMesh> subs;
  int triangles = 0;
  glm::vec3 centre{0};
  float radius = 0;
};

// One instance of a mesh as the lit and shadow programs read it (attributes 3-10).
struct InstanceData {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 emissive;  // rgb, smoothness
  glm::vec4 uv;        // offset, scale
  glm::vec4 flags;     // unlit, world uv, receives shadows
};
static_assert(sizeof(InstanceData) == 128);

struct BatchKey {
  const GpuMesh* mesh;
  uint32_t sub;
  GLuint tex;
  bool operator<(const BatchKey& o) const {
    if (mesh != o.mesh) return mesh < o.mesh;
    if (sub != o.sub) return sub < o.sub;
    return tex < o.tex;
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
  Frustum frustum;
};

}  // namespace

struct Renderer::Impl {
  RendererOptions options;
  bool ready = false;
  ShaderProgram lit, shadow, sky, water, particle;
  std::unordered_map<const Mesh*, std::pair<std::shared_ptr<Mesh>, GpuMesh>> meshes;
  std::unordered_map<int, GpuMesh> waterGrids;
  std::unordered_map<std::string, GLuint> textures;
  std::unordered_map<std::string, RenderTarget> targets;
  GLuint white = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  GLuint instanceVbo = 0;
  GLuint emptyVao = 0;
  GLuint particleVao = 0, particleCornerVbo = 0, particleVbo = 0;
  RenderStats stats;
  Engine* engine = nullptr;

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

  // Shadow state of this frame.
  bool shadowsOn = false;
  glm::mat4 lightViewProj{1};
  float shadowBias = 0, normalOffset = 0, shadowStrength = 0;

  void draw(GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances, bool shadowPass) {
    glDrawElementsInstanced(mode, count, type, offset, instances);
    ++stats.drawCalls;
    if (shadowPass) ++stats.shadowDrawCalls;
  }

  GpuMesh upload1(const Mesh& m) {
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
    for (GLuint loc = 3; loc <= 10; ++loc) {
      glEnableVertexAttribArray(loc);
      glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    g.subs = m.subMeshes;
    g.triangles = static_cast<int>(m.triangleCount());
    g.centre = (m.boundsMin + m.boundsMax) * 0.5f;
    g.radius = glm::length(m.boundsMax - m.boundsMin) * 0.5f;
    return g;
  }

  const GpuMesh* meshFor(const std::shared_ptr<Mesh>& m) {
    if (!m || m->indices.empty()) return nullptr;
    auto it = meshes.find(m.get());
    if (it == meshes.end()) it = meshes.emplace(m.get(), std::make_pair(m, upload1(*m))).first;
    return &it->second.second;
  }

  const GpuMesh& waterGrid(int res) {
    res = std::clamp(res, 1, 256);
    auto it = waterGrids.find(res);
    if (it == waterGrids.end()) it = waterGrids.emplace(res, upload1(makePlane(res))).first;
    return it->second;
  }

  GLuint makeTexture(int w, int h, const uint8_t* rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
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
      auto path = (engine ? engine->contentDir() : std::filesystem::path(SD_CONTENT_DIR)) / "textures" / (name + ".png");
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

  RenderTarget& targetFor(const std::string& name, int w, int h) {
    w = std::clamp(w, 1, 4096);
    h = std::clamp(h, 1, 4096);
    RenderTarget& t = targets[name];
    if (t.fbo && t.w == w && t.h == h) return t;
    if (t.fbo) {
      glDeleteFramebuffers(1, &t.fbo);
      glDeleteTextures(1, &t.color);
      glDeleteRenderbuffers(1, &t.depth);
    }
    t.w = w;
    t.h = h;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      logError("render target '" + name + "' is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (engine) engine->service<TextureTable>().set(name, {t.color, w, h, true});
    return t;
  }

  void prepareRenderer(MeshRenderer& r) {
    const GpuMesh* g = meshFor(r.mesh);
    if (!g) return;
    for (size_t i = 0; i < g->subs.size(); ++i) textureFor(r.drawMaterial(static_cast<int>(i)).texture);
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

  void gather() {
    items.clear();
    for (MeshRenderer* r : LiveList<MeshRenderer>::all()) {
      const GpuMesh* g = meshFor(r->mesh);
      if (!g) continue;
      glm::mat4 m = r->transform().worldMatrix();
      float s = std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                                    glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
      items.push_back({r, g, m, glm::vec3(m * glm::vec4(g->centre, 1)), g->radius * s});
    }
  }

  void setInstanceAttribs(size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t base = firstInstance * sizeof(InstanceData);
    for (GLuint i = 0; i < 8; ++i)
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + i * 16));
  }

  // Uploads every batch's instances into one buffer and draws them, one call each.
  // Batches go smallest first: the huge ground and road planes come last and skip
  // every pixel already covered, which a software rasteriser feels most.
  void drawBatches(std::map<BatchKey, std::vector<InstanceData>>& bs, bool shadowPass) {
    order.clear();
    for (auto& [k, v] : bs) {
      if (v.empty()) continue;
      float size = 0;
      for (auto& d : v) size = std::max(size, glm::dot(glm::vec3(d.model[0]), glm::vec3(d.model[0])) +
                                                  glm::dot(glm::vec3(d.model[2]), glm::vec3(d.model[2])));
      order.push_back({size * k.mesh->radius * k.mesh->radius, &k, &v});
    }
    std::sort(order.begin(), order.end(), [](const Ordered& a, const Ordered& b) { return a.size < b.size; });
    upload.clear();
    for (auto& o : order) upload.insert(upload.end(), o.items->begin(), o.items->end());
    if (upload.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(InstanceData)), upload.data(),
                 GL_STREAM_DRAW);
    size_t first = 0;
    for (auto& o : order) {
      const BatchKey& k = *o.key;
      auto& v = *o.items;
      glBindVertexArray(k.mesh->vao);
      setInstanceAttribs(first);
      if (!shadowPass) glBindTexture(GL_TEXTURE_2D, k.tex);
      const SubMesh& s = k.mesh->subs[k.sub];
      draw(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
           reinterpret_cast<void*>(static_cast<size_t>(s.firstIndex) * 4), static_cast<GLsizei>(v.size()), shadowPass);
      first += v.size();
    }
  }

  void shadowPass(const View& cam, const RenderSettings& rs, const Light& sun) {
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

    Frustum f;
    f.from(lightViewProj);
    for (auto& [k, v] : shadowBatches) v.clear();
    for (const Item& it : items) {
      if (!it.renderer->castShadows || !f.sees(it.centre, it.radius)) continue;
      for (uint32_t s = 0; s < it.mesh->subs.size(); ++s) {
        const Material& m = it.renderer->drawMaterial(static_cast<int>(s));
        if (m.transparent() || m.unlit) continue;
        InstanceData d;
        d.model = it.model;
        shadowBatches[BatchKey{it.mesh, s, 0}].push_back(d);
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, size, size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);  // the light's view is a plain rotation (no mirror)
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    shadow.use();
    shadow.set("uViewProj", lightViewProj);
    drawBatches(shadowBatches, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsOn = true;
  }

  void setLighting(ShaderProgram& p, const View& v, const RenderSettings& rs, const Light* sun) {
    glm::vec3 toSun = sun ? -glm::normalize(sun->direction()) : glm::normalize(glm::vec3(0.3f, 1, 0.2f));
    glm::vec3 sunColor = sun ? sun->color * sun->intensity : glm::vec3(0);
    p.set("uSunDir", toSun);
    p.set("uSunColor", sunColor);
    p.set("uCamPos", v.pos);
    p.set("uFogColor", rs.effectiveFogColor());
    p.set("uFog", glm::vec4(rs.fogStart, 1.0f / std::max(rs.fogEnd - rs.fogStart, 1e-3f), rs.fogDensity,
                            rs.fog ? 1.0f : 0.0f));
  }

  void renderView(const View& v, GLuint fbo, const RenderSettings& rs, const Light* sun) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, v.width, v.height);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glm::vec3 horizon = rs.horizon();
    if (v.sky) glClearColor(horizon.r, horizon.g, horizon.b, 1);
    else glClearColor(v.background.r, v.background.g, v.background.b, v.background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Group what this view sees.
    for (auto& [k, b] : batches) b.clear();
    transparent.clear();
    for (const Item& it : items) {
      if (!v.frustum.sees(it.centre, it.radius)) {
        if (v.main) ++stats.culled;
        continue;
      }
      if (v.main) {
        ++stats.instances;
        stats.triangles += it.mesh->triangles;
      }
      for (uint32_t s = 0; s < it.mesh->subs.size(); ++s) {
        const Material& m = it.renderer->drawMaterial(static_cast<int>(s));
        BatchKey key{it.mesh, s, textureFor(m.texture)};
        InstanceData d = instanceOf(it.model, m, it.renderer->receiveShadows);
        if (m.alpha() <= 0.0f) continue;
        if (m.transparent())
          transparent.push_back({glm::length(it.centre - v.pos), key, d});
        else
          batches[key].push_back(d);
      }
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the camera's view carries a mirror (see Camera::viewMatrix)

    lit.use();
    lit.set("uViewProj", v.viewProj);
    lit.set("uTex", 0);
    lit.set("uShadowMap", 1);
    lit.set("uLightViewProj", lightViewProj);
    lit.set("uShadowsOn", shadowsOn ? 1.0f : 0.0f);
    lit.set("uShadowStrength", shadowStrength);
    lit.set("uShadowTexel", glm::vec2(1.0f / static_cast<float>(options.shadowMapSize)));
    lit.set("uShadowBias", shadowBias);
    lit.set("uNormalOffset", normalOffset);
    float amb = rs.ambientIntensity;
    lit.set("uAmbSky", rs.ambientSky * amb);
    lit.set("uAmbGround", rs.ambientGround * amb);
    setLighting(lit, v, rs, sun);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0);
    drawBatches(batches, false);

    // Sky behind everything drawn so far: only uncovered pixels run its shader.
    glm::vec3 toSun = sun ? -glm::normalize(sun->direction()) : glm::vec3(0, 1, 0);
    glm::vec3 sunColor = sun ? sun->color * sun->intensity : glm::vec3(0);
    if (v.sky) {
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      sky.use();
      sky.set("uInvViewProj", glm::inverse(v.viewProj));
      sky.set("uTop", rs.top());
      sky.set("uHorizon", rs.horizon());
      sky.set("uBottom", rs.bottom());
      sky.set("uSunDir", toSun);
      sky.set("uSunColor", sunColor);
      glBindVertexArray(emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats.drawCalls;
      glDepthMask(GL_TRUE);
      glDepthFunc(GL_LESS);
    }

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (v.effects) drawWater(v, rs, sun);

    // Transparent surfaces, far to near, neighbours of the same kind merged.
    if (!transparent.empty()) {
      std::sort(transparent.begin(), transparent.end(),
                [](const TransparentItem& a, const TransparentItem& b) { return a.distance > b.distance; });
      glDepthMask(GL_FALSE);
      lit.use();
      upload.clear();
      for (auto& t : transparent) upload.push_back(t.data);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(InstanceData)), upload.data(),
                   GL_STREAM_DRAW);
      size_t i = 0;
      while (i < transparent.size()) {
        size_t j = i + 1;
        const BatchKey& k = transparent[i].key;
        while (j < transparent.size() && transparent[j].key.mesh == k.mesh && transparent[j].key.sub == k.sub &&
               transparent[j].key.tex == k.tex)
          ++j;
        glBindVertexArray(k.mesh->vao);
        setInstanceAttribs(i);
        glBindTexture(GL_TEXTURE_2D, k.tex);
        const SubMesh& s = k.mesh->subs[k.sub];
        draw(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
             reinterpret_cast<void*>(static_cast<size_t>(s.firstIndex) * 4), static_cast<GLsizei>(j - i), false);
        i = j;
      }
      glDepthMask(GL_TRUE);
    }

    if (v.effects) drawParticles(v);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  void drawWater(const View& v, const RenderSettings& rs, const Light* sun) {
    auto& all = LiveList<WaterSurface>::all();
    if (all.empty()) return;
    glDisable(GL_CULL_FACE);
    water.use();
    water.set("uViewProj", v.viewProj);
    water.set("uTime", static_cast<float>(engine ? engine->clock().time() : 0.0));
    water.set("uSkyTop", rs.top());
    water.set("uSkyHorizon", rs.horizon());
    water.set("uTex", 0);
    setLighting(water, v, rs, sun);
    glBindTexture(GL_TEXTURE_2D, textureFor("water"));
    for (WaterSurface* w : all) {
      const GpuMesh& g = waterGrid(w->resolution);
      float k = 6.2831853f / std::max(w->waveLength, 0.1f);
      water.set("uModel", w->transform().worldMatrix());
      water.set("uSize", w->size);
      water.set("uWave", glm::vec3(w->waveHeight, k, std::sqrt(9.81f * k) * w->waveSpeed));
      water.set("uShallow", w->shallowColor);
      water.set("uDeep", w->deepColor);
      water.set("uAlpha", 1.0f - std::clamp(w->transparency, 0.0f, 1.0f));
      glBindVertexArray(g.vao);
      draw(GL_TRIANGLES, static_cast<GLsizei>(g.subs[0].indexCount), GL_UNSIGNED_INT, nullptr, 1, false);
    }
    glEnable(GL_CULL_FACE);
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
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    particle.use();
    particle.set("uViewProj", v.viewProj);
    particle.set("uCamRight", v.right);
    particle.set("uCamUp", v.up);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    size_t total = particlesAlpha.size() + particlesAdd.size();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(ParticleInstance)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(particlesAlpha.size() * sizeof(ParticleInstance)),
                    particlesAlpha.data());
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(particlesAlpha.size() * sizeof(ParticleInstance)),
                    static_cast<GLsizeiptr>(particlesAdd.size() * sizeof(ParticleInstance)), particlesAdd.data());
    auto drawRange = [&](size_t first, size_t count) {
      if (!count) return;
      size_t base = first * sizeof(ParticleInstance);
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(base));
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(base + 16));
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
      ++stats.drawCalls;
    };
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawRange(0, particlesAlpha.size());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawRange(particlesAlpha.size(), particlesAdd.size());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
  }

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
    v.frustum.from(v.viewProj);
    return v;
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() { shutdown(); }

bool Renderer::ready() const { return impl_->ready; }
const RenderStats& Renderer::stats() const { return impl_->stats; }

bool Renderer::init(const RendererOptions& options, std::string* error) {
  Impl& d = *impl_;
  if (d.ready) return true;
  d.options = options;
  d.options.shadowMapSize = std::clamp(options.shadowMapSize, 256, 8192);
  std::string err;
  if (!d.lit.build("lit", shaders::kLitVertex, shaders::kLitFragment, &err) ||
      !d.shadow.build("shadow", shaders::kShadowVertex, shaders::kShadowFragment, &err) ||
      !d.sky.build("sky", shaders::kSkyVertex, shaders::kSkyFragment, &err) ||
      !d.water.build("water", shaders::kWaterVertex, shaders::kWaterFragment, &err) ||
      !d.particle.build("particle", shaders::kParticleVertex, shaders::kParticleFragment, &err)) {
    if (error) *error = err;
    return false;
  }
  const uint8_t px[4] = {255, 255, 255, 255};
  d.white = d.makeTexture(1, 1, px);
  glGenBuffers(1, &d.instanceVbo);
  glGenVertexArrays(1, &d.emptyVao);

  glGenTextures(1, &d.shadowTex);
  glBindTexture(GL_TEXTURE_2D, d.shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, d.options.shadowMapSize, d.options.shadowMapSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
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
#ifdef SD_HAVE_UI_TEXTURES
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
#endif
  return true;
}

void Renderer::shutdown() {
  Impl& d = *impl_;
  if (!d.ready) return;
#ifdef SD_HAVE_UI_TEXTURES
  TextureSource::get().setLookup({});
#endif
  auto freeMesh = [](GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ebo);
  };
  for (auto& [k, v] : d.meshes) freeMesh(v.second);
  for (auto& [k, v] : d.waterGrids) freeMesh(v);
  for (auto& [k, t] : d.textures)
    if (t != d.white) glDeleteTextures(1, &t);
  for (auto& [k, t] : d.targets) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
    if (d.engine && Engine::current() == d.engine) d.engine->service<TextureTable>().remove(k);
  }
  d.meshes.clear();
  d.waterGrids.clear();
  d.textures.clear();
  d.targets.clear();
  glDeleteTextures(1, &d.white);
  glDeleteTextures(1, &d.shadowTex);
  glDeleteFramebuffers(1, &d.shadowFbo);
  glDeleteBuffers(1, &d.instanceVbo);
  glDeleteBuffers(1, &d.particleVbo);
  glDeleteBuffers(1, &d.particleCornerVbo);
  glDeleteVertexArrays(1, &d.particleVao);
  glDeleteVertexArrays(1, &d.emptyVao);
  d.lit.destroy();
  d.shadow.destroy();
  d.sky.destroy();
  d.water.destroy();
  d.particle.destroy();
  d.ready = false;
}

void Renderer::prepare(World& world) {
  Impl& d = *impl_;
  if (!d.ready) return;
  d.engine = Engine::current();
  for (MeshRenderer* r : world.findAll<MeshRenderer>(true)) d.prepareRenderer(*r);
  for (WaterSurface* w : world.findAll<WaterSurface>(true)) d.waterGrid(w->resolution);
  for (Camera* c : world.findAll<Camera>(true))
    if (!c->targetTexture.empty()) d.targetFor(c->targetTexture, c->targetWidth, c->targetHeight);
  d.textureFor("water");
}

uint32_t Renderer::texture(const std::string& name) {
  Impl& d = *impl_;
  if (!d.ready) return 0;
  if (auto it = d.targets.find(name); it != d.targets.end()) return it->second.color;
  return d.textureFor(name);
}

void Renderer::render(Engine& engine, int width, int height, uint32_t framebuffer) {
  Impl& d = *impl_;
  d.stats = {};
  if (!d.ready || width <= 0 || height <= 0) return;
  d.engine = &engine;
  const RenderSettings* rsp = RenderSettings::current();
  const RenderSettings& rs = rsp ? *rsp : RenderSettings::defaults();
  const Light* sun = Light::sun();
  Camera* cam = Camera::main();
  d.gather();

  d.shadowsOn = false;
  if (cam && sun && sun->shadows && d.options.shadows)
    d.shadowPass(Impl::viewOf(*cam, width, height), rs, *sun);

  for (Camera* tc : Camera::textureCameras()) {
    RenderTarget& t = d.targetFor(tc->targetTexture, tc->targetWidth, tc->targetHeight);
    View v = Impl::viewOf(*tc, t.w, t.h);
    v.main = false;
    d.renderView(v, t.fbo, rs, sun);
  }

  if (cam) {
    d.renderView(Impl::viewOf(*cam, width, height), framebuffer, rs, sun);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glm::vec3 h = rs.horizon();
    glClearColor(h.r, h.g, h.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glUseProgram(0);
}

}  // namespace sd
