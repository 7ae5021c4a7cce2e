// Renders small known scenes offscreen and checks pixels (tolerant comparisons).
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <malloc.h>

#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/light.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/particle_system.h"
#include "engine/gfx/render_settings.h"
#include "engine/gfx/texture_table.h"
#include "engine/gfx/water_surface.h"
#include "engine/physics/collider.h"
#include "engine/testing/testing.h"
#include "render/driver_memory.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/mip_chain.h"
#include "render/offscreen.h"
#include "render/picture_layer.h"
#include "render/screenshot.h"
#include "render/shader.h"

namespace sd {
namespace {

// This process's resident anonymous memory (KB) from /proc; 0 where there is none.
long residentAnonKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "RssAnon:", 8) == 0) kb = std::atol(line + 8);
  std::fclose(f);
  return kb;
}

constexpr int W = 160, H = 120;

struct Rgb {
  int r, g, b;
};

// One GL context for the whole test program (SDL video is process-wide).
GlContext& context() {
  static GlContext* ctx = [] {
    auto* c = new GlContext;
    GlContextOptions o;
    o.width = W;
    o.height = H;
    o.hidden = true;
    o.resizable = false;
    o.vsync = false;
    std::string err;
    if (!c->create(o, &err)) ADD_FAILURE() << err;
    return c;
  }();
  return *ctx;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_NE(context().window(), nullptr);
    std::string err;
    ASSERT_TRUE(renderer.init({}, &err)) << err;
    auto& s = e->world().create("Settings").addComponent<RenderSettings>();
    s.skyTop = s.skyHorizon = s.skyBottom = kSky;
    s.fog = false;
    settings = &s;
    auto& cam = e->world().create("Camera").addComponent<Camera>();
    cam.transform().setPosition({0, 0, -5});
    camera = &cam;
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    renderer.shutdown();
  }

  MeshRenderer& add(const char* mesh, const char* material, glm::vec3 pos, glm::vec3 scale = glm::vec3(1)) {
    auto& go = e->world().create(mesh);
    go.transform().setPosition(pos);
    go.transform().setLocalScale(scale);
    auto& r = go.addComponent<MeshRenderer>();
    r.setMesh(mesh);
    r.materials = {Assets::get().find<Material>(material)};
    return r;
  }
  Light& sun(glm::vec3 euler) {
    auto& l = e->world().create("Sun").addComponent<Light>();
    l.transform().setEulerAngles(euler);
    return l;
  }
  void frame() {
    renderer.render(*e, W, H);
    pixels = readPixels(W, H);
  }
  // x from the left, y from the top.
  Rgb at(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  static bool near(Rgb a, Rgb b, int tol = 8) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }
  static int luma(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

  static constexpr glm::vec3 kSky{0.2f, 0.4f, 0.8f};
  const Rgb skyRgb{51, 102, 204};
  testing::TestEngine e;
  Renderer renderer;
  RenderSettings* settings = nullptr;
  Camera* camera = nullptr;
  std::vector<uint8_t> pixels;
};

TEST_F(RenderTest, RedBoxOnPlainSky) {
  add("box", "unlit_red", {0, 0, 0});
  frame();
  EXPECT_TRUE(near(at(W / 2, H / 2), {255, 0, 0})) << at(W / 2, H / 2).r;
  for (auto [x, y] : {std::pair{2, 2}, {W - 3, 2}, {2, H - 3}, {W - 3, H - 3}})
    EXPECT_TRUE(near(at(x, y), skyRgb)) << x << "," << y << ": " << at(x, y).r << " " << at(x, y).g << " " << at(x, y).b;
  // A 1 m box 5 m away at 60 degrees: about 0.2 of the view height (a bit more for its near face).
  int rows = 0;
  for (int y = 0; y < H; ++y) rows += near(at(W / 2, y), {255, 0, 0}) ? 1 : 0;
  EXPECT_NEAR(rows, H * 1.0 / (2 * 4.5 * std::tan(glm::radians(30.0))), 3);
  // Something placed to the right in the world shows on the right of the picture.
  add("box", "unlit_red", {1.5f, 0, 0}, glm::vec3(0.5f));
  frame();
  EXPECT_TRUE(near(at(W / 2 + 30, H / 2), {255, 0, 0}));
  EXPECT_TRUE(near(at(W / 2 - 30, H / 2), skyRgb));
  // The sky covers whatever the last frame left where nothing stands now.
  e->world().findByName("box")->setActive(false);
  frame();
  EXPECT_TRUE(near(at(W / 2, H / 2), skyRgb)) << at(W / 2, H / 2).r;
}

TEST_F(RenderTest, FacesShowFromTheirFrontOnly) {
  struct Case {
    glm::vec3 camPos, camEuler;
    bool visible;
  };
  // A plane at the origin facing up, seen from above and from below.
  const Case cases[] = {{{0, 3, 0}, {90, 0, 0}, true}, {{0, -3, 0}, {-90, 0, 0}, false}};
  add("plane", "unlit_red", {0, 0, 0}, glm::vec3(4));
  for (auto& c : cases) {
    camera->transform().setPosition(c.camPos);
    camera->transform().setEulerAngles(c.camEuler);
    frame();
    EXPECT_EQ(near(at(W / 2, H / 2), {255, 0, 0}), c.visible) << c.camPos.y;
  }
}

TEST_F(RenderTest, SunLightsTheFacesTurnedToIt) {
  add("box", "white", {0, 0, 0}, glm::vec3(2));
  auto& l = sun({0, 0, 0});  // shining along +Z: onto the face the camera sees
  l.shadows = false;
  frame();
  int lit = luma(at(W / 2, H / 2));
  l.transform().setEulerAngles({0, 180, 0});  // from behind the box
  frame();
  int dark = luma(at(W / 2, H / 2));
  EXPECT_GT(lit, dark + 80);
  EXPECT_GT(dark, 20);  // ambient light still shows it
}

// Each material kind has its own shader variant (lit, glossy, unlit; with and
// without a texture); every one must show the material's own colour.
TEST_F(RenderTest, EveryShadingVariantShowsItsMaterial) {
  struct Case {
    const char* material;
    bool textured;
  };
  const Case cases[] = {{"red", false}, {"car_red", false}, {"unlit_red", false}, {"ramp", true}};
  auto& l = sun({30, 20, 0});  // from behind the camera, onto the face it sees
  l.shadows = false;
  for (const Case& c : cases) {
    auto& box = add("box", c.material, {0, 0, 0}, glm::vec3(3));
    frame();
    Rgb mid = at(W / 2, H / 2);
    // Red or yellow-on-black stripes: red dominant, never a blue or green cast.
    EXPECT_GT(mid.r, mid.b + 60) << c.material << ": " << mid.r << " " << mid.g << " " << mid.b;
    EXPECT_GE(mid.r, mid.g) << c.material;
    int lo = 255, hi = 0;
    for (int x = W / 2 - 20; x <= W / 2 + 20; ++x) {
      lo = std::min(lo, luma(at(x, H / 2)));
      hi = std::max(hi, luma(at(x, H / 2)));
    }
    // A texture shows across the face; a plain material is even.
    if (c.textured) EXPECT_GT(hi - lo, 60) << c.material;
    else EXPECT_LT(hi - lo, 24) << c.material;
    box.gameObject().setActive(false);
  }
}

// The compiler library's code pages are handed back after loading and after each
// scene's warm-up: what compiles later reads them again and draws the same.
TEST_F(RenderTest, ShadersCompiledAfterTheCompilerCodeIsReleasedStillDraw) {
  add("box", "unlit_red", {0, 0, 0});
  frame();
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const size_t released = releaseIdleDriverCode();
  if (name && std::strstr(name, "llvmpipe")) {
    EXPECT_GT(released, 0u);
  }
  // Exponential fog and a glossy lit surface: program variants no frame here used yet.
  settings->fog = true;
  settings->fogDensity = 0.0005f;
  sun({30, 20, 0}).shadows = false;
  add("box", "car_red", {0, 0, 0}, glm::vec3(3));
  frame();
  Rgb mid = at(W / 2, H / 2);
  EXPECT_GT(mid.r, mid.b + 60) << mid.r << " " << mid.g << " " << mid.b;
  EXPECT_TRUE(near(at(2, 2), skyRgb, 24));
  releaseIdleDriverCode();  // twice in a row is harmless
  frame();
  EXPECT_TRUE(near(at(W / 2, H / 2), mid, 2));
}

// The driver's shader compiler loads megabytes of built-in functions with a
// compile. The frame after one that compiled lets them go; a program first
// needed later still builds, and draws what it should.
TEST_F(RenderTest, TheCompilersBuiltInsGoAfterTheFrameThatCompiledAndComeBackWhenNeeded) {
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  add("box", "unlit_red", {0, 0, 0});
  frame();
  frame();
  sun({30, 20, 0}).shadows = false;
  add("box", "car_red", {0, 0, 0}, glm::vec3(3));  // glossy: a variant no frame used yet
  frame();
  const size_t loaded = mallinfo2().uordblks;
  const Rgb glossy = at(W / 2, H / 2);
  frame();
  const size_t released = mallinfo2().uordblks;
  EXPECT_TRUE(near(at(W / 2, H / 2), glossy, 2));
#if defined(__SANITIZE_ADDRESS__)
  const bool counted = false;  // the sanitizer's own allocator keeps no such count
  (void)name;
#else
  const bool counted = name && std::strstr(name, "llvmpipe");
#endif
  if (counted) {
    EXPECT_GT(loaded, released + (3u << 20)) << loaded << " -> " << released;
  }
  // Exponential fog: one more variant, built with the built-ins loaded again.
  settings->fog = true;
  settings->fogDensity = 0.0005f;
  frame();
  const Rgb mid = at(W / 2, H / 2);
  EXPECT_GT(mid.r, mid.b + 60) << mid.r << " " << mid.g << " " << mid.b;
  EXPECT_TRUE(near(at(2, 2), skyRgb, 24));
  // A scene's preparation builds its programs before its warm-up draws and lets
  // the built-ins go in between: none are left loaded when it returns.
  settings->fog = false;
  add("box", "ramp", {0, 0, 0}, glm::vec3(3));  // textured: variants no frame used yet
  renderer.prepare(e->world());
  const size_t prepared = mallinfo2().uordblks;
  // Nor are the holes they leave in the heap still resident: asking for them
  // again gives back little (under 2 MB here; about 7 MB when prepare leaves them).
  const long resident = residentAnonKb();
  malloc_trim(0);
  const long trimmed = residentAnonKb();
  glReleaseShaderCompiler();
  if (counted) {
    EXPECT_LT(prepared, mallinfo2().uordblks + (1u << 20)) << "the built-ins were still loaded after prepare";
    if (resident > 0) {
      EXPECT_LT(resident - trimmed, 4096) << "KB of free heap left resident by prepare";
    }
  }
}

// A linked program keeps none of its stages (the driver would hold their source
// and code as long as the program lives); a stage that does not compile says so.
TEST_F(RenderTest, AProgramKeepsNoStagesAndABadStageSaysWhichItIs) {
  const char* vs = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  const char* fs = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  ShaderProgram p;
  std::string err;
  ASSERT_TRUE(p.build("probe", vs, fs, &err)) << err;
  GLint attached = -1;
  glGetProgramiv(p.id(), GL_ATTACHED_SHADERS, &attached);
  EXPECT_EQ(attached, 0);
  EXPECT_FALSE(p.build("probe", vs, "#version 330 core\nvoid main() { nope; }\n", &err));
  EXPECT_NE(err.find("probe fragment"), std::string::npos) << err;
  EXPECT_EQ(p.id(), 0u);
}

// A scene holds the programs it shows: those an earlier scene needed go when the
// next one is prepared, and come back, drawing as before, with a scene that needs
// them again (glossy paint and water, then plain paint alone, then the first again).
TEST_F(RenderTest, ProgramsAnEarlierSceneNeededGoAndComeBackWithOneThatNeedsThem) {
  sun({30, 20, 0}).shadows = false;
  auto scene = [&](bool withGlossyAndWater) {
    if (GameObject* old = e->world().findByName("box")) e->world().destroyImmediate(*old);
    if (GameObject* old = e->world().findByName("Water")) e->world().destroyImmediate(*old);
    add("box", withGlossyAndWater ? "car_red" : "red", {0, 0, 0}, glm::vec3(3));
    if (withGlossyAndWater) {
      auto& water = e->world().create("Water");
      water.transform().setPosition({0, -1.5f, 0});
      water.addComponent<WaterSurface>();
    }
    renderer.prepare(e->world());
    frame();
    return renderer.programs();
  };
  const int both = scene(true);
  const std::vector<uint8_t> first = pixels;
  const int neither = scene(false);
  EXPECT_EQ(neither, both - 2) << "glossy paint's and the water's programs stay, or plain paint's is missing";
  const Rgb plain = at(W / 2, H / 2);
  EXPECT_GT(plain.r, plain.b + 60) << plain.r << " " << plain.g << " " << plain.b;
  EXPECT_EQ(scene(true), both);
  EXPECT_EQ(pixels, first);
}

// Prepare uploads only what is shown; something shown later uploads on its first frame.
TEST_F(RenderTest, AnObjectHiddenWhenTheSceneWasPreparedShowsWhenActivated) {
  MeshRenderer& hidden = add("box", "unlit_red", {0, 0, 0});
  hidden.gameObject().setActive(false);
  renderer.prepare(e->world());
  frame();
  EXPECT_TRUE(near(at(W / 2, H / 2), skyRgb));
  hidden.gameObject().setActive(true);
  frame();
  EXPECT_TRUE(near(at(W / 2, H / 2), {255, 0, 0})) << at(W / 2, H / 2).r;
}

// A big mesh is kept once, on the GPU, after its upload; one a collider is made of
// keeps its arrays. Both draw, and a renderer started again (a new window) draws
// the one let go from its arrays made again.
TEST_F(RenderTest, ABigMeshLetGoAfterUploadStillDraws) {
  auto big = [] {
    auto m = std::make_shared<Mesh>(makeSphere(96, 64));
    m->remake = [] { return makeSphere(96, 64); };
    return m;
  };
  MeshRenderer& shown = add("box", "unlit_red", {-1.5f, 0, 0});
  shown.mesh = big();
  MeshRenderer& solid = add("box", "unlit_red", {1.5f, 0, 0});
  solid.mesh = big();
  auto& c = solid.gameObject().addComponent<Collider>();
  c.shape = ColliderShape::Mesh;
  c.mesh = solid.mesh;
  ASSERT_GT(shown.mesh->vertexCount(), 4096u);
  const auto expectBoth = [&] {
    EXPECT_TRUE(near(at(W / 2 - 30, H / 2), {255, 0, 0}));
    EXPECT_TRUE(near(at(W / 2 + 30, H / 2), {255, 0, 0}));
    EXPECT_TRUE(near(at(W / 2, H / 2), skyRgb));
  };
  renderer.prepare(e->world());
  EXPECT_TRUE(shown.mesh->dataReleased());
  EXPECT_FALSE(solid.mesh->dataReleased());
  frame();
  expectBoth();

  renderer.shutdown();
  std::string err;
  ASSERT_TRUE(renderer.init({}, &err)) << err;
  renderer.prepare(e->world());
  frame();
  expectBoth();
}

// A scene change lets go of the last scene's meshes (the GPU's copy, and the model
// itself once nothing holds it); a later scene showing the same model draws it.
TEST_F(RenderTest, TheLastScenesMeshesGoAndAreMadeAgainWhenShownAgain) {
  const auto reds = [&] {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) n += near(at(x, y), {255, 0, 0});
    return n;
  };
  MeshRenderer& first = add("car_body", "unlit_red", {0, 0, 0});
  renderer.prepare(e->world());
  frame();
  const std::vector<uint8_t> shown = pixels;
  ASSERT_GT(reds(), W * H / 50);
  std::weak_ptr<Mesh> model = first.mesh;
  e->world().destroyImmediate(first.gameObject());
  renderer.prepare(e->world());
  EXPECT_TRUE(model.expired());
  frame();
  EXPECT_EQ(reds(), 0);

  add("car_body", "unlit_red", {0, 0, 0});
  renderer.prepare(e->world());
  frame();
  EXPECT_EQ(pixels, shown);
}

TEST_F(RenderTest, BoxCastsAShadowOnTheGround) {
  add("plane", "white", {0, -1, 0}, glm::vec3(40));
  add("box", "white", {0, 0.5f, 0}, glm::vec3(1));
  sun({90, 0, 0});  // straight down
  camera->transform().setPosition({0, 8, -0.01f});
  camera->transform().setEulerAngles({90, 0, 0});
  frame();
  // Looking straight down: the box top in the middle, its shadow hidden under it; use
  // an oblique sun so the shadow falls beside the box.
  e->world().findByName("Sun")->transform().setEulerAngles({60, 90, 0});  // travelling toward +X
  frame();
  // The shadow falls on x 0.1..1.6 m of the ground, about 1..19 px right of the middle.
  Rgb shadowSide = at(W / 2 + 14, H / 2), lightSide = at(W / 2 - 14, H / 2);
  EXPECT_LT(luma(shadowSide) + 40, luma(lightSide)) << luma(shadowSide) << " vs " << luma(lightSide);
  EXPECT_GT(renderer.stats().shadowDrawCalls, 0);
}

// The sky's lower rings are left out where level ground under the camera hides
// them, never where they show: looking out over the ground's near edge, the sky
// below the horizon shows beyond it, the ground in front of it.
TEST_F(RenderTest, TheSkyShowsBelowTheHorizonBeyondTheGroundsEdge) {
  settings->skyBottom = {0.1f, 0.8f, 0.2f};
  add("box", "unlit_red", {0, -0.5f, 0}, {40, 1, 40});  // its top at 0, out to 20 m
  camera->transform().setPosition({0, 3, 15});          // 5 m from the edge ahead
  camera->transform().setEulerAngles({20, 0, 0});       // 20 degrees down: -50..10 in sight
  // A first frame all red: a pixel the sky leaves out keeps it (no colour clear).
  MeshRenderer& wall = add("box", "unlit_red", {0, 3, 16}, {10, 10, 0.1f});
  frame();
  wall.gameObject().setActive(false);
  frame();
  // The row of a direction `deg` below the horizon (the view 60 degrees high).
  auto row = [](float deg) {
    return static_cast<int>(H / 2.0f - std::tan(glm::radians(20.0f - deg)) / std::tan(glm::radians(30.0f)) * H / 2.0f);
  };
  EXPECT_TRUE(near(at(W / 2, row(40)), {255, 0, 0})) << "the ground";
  for (float deg : {3.0f, 8.0f, 15.0f, 25.0f}) {
    const Rgb c = at(W / 2, row(deg));
    EXPECT_TRUE(c.r < 60 && c.g > 90) << deg << " degrees down, beyond the edge: " << c.r << " " << c.g << " " << c.b;
  }
}

// The sea is drawn before the sky, which then leaves out the bands under it; the
// water adds the sky it would have shown through. Against the sky drawn first
// (a second, far-off surface keeps that order): the same picture, looking down
// from high and low, face on, and out past the water's edge where the sky below
// the horizon must still show.
TEST_F(RenderTest, TheSeaShowsTheSkyBelowTheHorizonThroughItAsWhenTheSkyGoesFirst) {
  settings->skyTop = {0.1f, 0.3f, 0.9f};
  settings->skyHorizon = {1, 1, 1};
  settings->skyBottom = {0, 0, 0};  // what shows through differs from the horizon as much as it can
  auto& sea = e->world().create("Sea").addComponent<WaterSurface>();
  sea.size = {3000, 3000};
  sea.transparency = 0.2f;
  const struct {
    glm::vec3 pos, euler;
  } views[] = {
      {{0, 12, 0}, {15, 0, 0}},       // a chase camera's look over the sea
      {{0, 3, 0}, {5, 30, 0}},        // low over the waves, the horizon across the view
      {{0, 40, 0}, {90, 0, 0}},       // straight down: the most sky shows through
      {{0, 12, 1480}, {10, 0, 0}},    // 20 m from the edge, looking out past it
  };
  for (const auto& view : views) {
    camera->transform().setPosition(view.pos);
    camera->transform().setEulerAngles(view.euler);
    if (GameObject* far = e->world().findByName("FarSea")) e->world().destroyImmediate(*far);
    frame();
    const std::vector<uint8_t> seaFirst = pixels;
    auto& far = e->world().create("FarSea");
    far.transform().setPosition({100000, 0, 0});
    far.addComponent<WaterSurface>().size = {10, 10};
    frame();
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
      if (i % 4 != 3) worst = std::max(worst, std::abs(static_cast<int>(pixels[i]) - seaFirst[i]));
    EXPECT_LE(worst, 3) << "seen from " << view.pos.y << " m, " << view.euler.x << " degrees down";
  }
}

// Only the water's cells in view are drawn: a moved, turned and scaled sea seen
// from inside it, looking every way, shows water in every pixel under the
// horizon (a cell left out wrongly would leave a hole of sky).
TEST_F(RenderTest, EveryCellOfTheSeaInViewIsDrawn) {
  auto& go = e->world().create("Sea");
  go.transform().setPosition({300, -1, -200});
  go.transform().setEulerAngles({0, 30, 0});
  go.transform().setLocalScale({2, 1, 0.5f});
  auto& sea = go.addComponent<WaterSurface>();
  sea.size = {1000, 1000};
  sea.transparency = 0;
  sea.deepColor = sea.shallowColor = {1, 0, 0};
  for (float yaw : {0.0f, 70.0f, 160.0f, 250.0f})
    for (float pitch : {20.0f, 60.0f, 90.0f}) {
      camera->transform().setPosition({310, 4, -190});
      camera->transform().setEulerAngles({pitch, yaw, 0});
      frame();
      const int first = pitch >= 60.0f ? 0 : H * 2 / 3;  // rows surely under the horizon
      int holes = 0;
      for (int y = first; y < H; ++y)
        for (int x = 0; x < W; ++x) holes += at(x, y).r < 128;
      EXPECT_EQ(holes, 0) << "looking " << pitch << " degrees down, " << yaw << " round";
    }
}

// A model of three boxes in a row, 4 m apart, each box a part of its own.
std::shared_ptr<Mesh> threeBoxModel() {
  auto m = std::make_shared<Mesh>();
  const Mesh box = makeBox();
  for (int i = 0; i < 3; ++i) {
    const auto base = static_cast<uint32_t>(m->vertices.size());
    m->subMeshes.push_back({static_cast<uint32_t>(m->indices.size()), static_cast<uint32_t>(box.indices.size()), ""});
    for (Vertex v : box.vertices) {
      v.position.x += 4.0f * static_cast<float>(i - 1);
      m->vertices.push_back(v);
    }
    for (uint32_t idx : box.indices) m->indices.push_back(base + idx);
  }
  m->computeBounds();
  return m;
}

TEST_F(RenderTest, AModelOfManyMaterialsCastsItsShadowInFewCalls) {
  add("plane", "white", {0, -1, 0}, glm::vec3(40));
  MeshRenderer& model = add("box", "white", {0, 0.5f, 0});
  model.mesh = threeBoxModel();
  sun({60, 90, 0});  // oblique, travelling toward +X: each shadow falls right of its box
  // From high above through a narrow lens: next to no perspective, so no box
  // hides its own shadow.
  camera->transform().setPosition({0, 40, -0.01f});
  camera->transform().setEulerAngles({90, 0, 0});
  camera->fieldOfView = 15;
  auto px = [](float metres) { return W / 2 + static_cast<int>(std::lround(metres * (H / 2) / (41 * std::tan(glm::radians(7.5f))))); };
  const std::shared_ptr<Material> white = Assets::get().find<Material>("white");
  auto clear = std::make_shared<Material>(*white);
  clear->transparency = 0.6f;  // a transparent part casts no shadow
  struct Case {
    const char* name;
    bool opaque[3];
    int shadowCalls;  // the ground, a level plane, casts none
  };
  const Case cases[] = {
      {"all parts opaque", {true, true, true}, 1},
      {"the last part transparent", {true, true, false}, 1},
      {"the middle part transparent", {true, false, true}, 2},
      {"the first part transparent", {false, true, true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.materials.clear();
    for (bool o : c.opaque) model.materials.push_back(o ? white : clear);
    frame();
    EXPECT_EQ(renderer.stats().shadowDrawCalls, c.shadowCalls);
    // The boxes at -4, 0 and 4 m, their shadows about 1.2 m right of them.
    const int lit = luma(at(px(-6), H / 2));
    for (int i = 0; i < 3; ++i) {
      const int shade = luma(at(px(4.0f * static_cast<float>(i - 1) + 1.2f), H / 2));
      if (c.opaque[i])
        EXPECT_LT(shade + 40, lit) << "box " << i << " casts no shadow";
      else
        EXPECT_NEAR(shade, lit, 8) << "transparent box " << i << " casts a shadow";
    }
  }
}

TEST_F(RenderTest, ThePartsOfAModelInViewAreDrawnAndThoseOutOfItAreNot) {
  // Placed away from the origin and scaled, so the parts' bounds must follow the pose.
  MeshRenderer& model = add("box", "unlit_red", {10, 0, 0}, glm::vec3(0.5f));
  model.mesh = threeBoxModel();
  const std::shared_ptr<Material> red = Assets::get().find<Material>("unlit_red");
  model.materials = {red, red, red};
  struct Case {
    const char* name;
    glm::vec3 eye;
    int parts;
  };
  const Case cases[] = {
      {"the whole model", {10, 0, -6}, 3},
      {"only its right box", {13, 0, -2.5f}, 1},
      {"only its left box", {7, 0, -2.5f}, 1},
      {"its middle and right boxes", {11, 0, -2.5f}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera->transform().setPosition(c.eye);
    frame();
    EXPECT_EQ(renderer.stats().drawCalls, c.parts + 1);  // and the sky
    for (int i = 0; i < 3; ++i) {
      // The middle of each box's front face: red wherever it is in the picture.
      const glm::vec3 p = camera->worldToScreenPoint({10 + 2.0f * static_cast<float>(i - 1), 0, -0.25f}, W, H);
      const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
      if (x < 1 || x >= W - 1 || y < 1 || y >= H - 1) continue;
      EXPECT_TRUE(near(at(x, y), {255, 0, 0})) << "box " << i << " at " << x << "," << y;
    }
  }
}

// A deck that fills much of the view is drawn with the shadow sample only around
// the shadows that can land on it: wherever the sun stands, each post's shadow
// still falls where the light puts it, the rest of the deck is lit, and the
// pieces leave no gap.
TEST_F(RenderTest, ShadowsOnABigDeckFallWhereTheSunPutsThem) {
  add("box", "white", {0, -0.5f, 20}, glm::vec3(80, 1, 80));  // its top at y = 0
  const glm::vec3 posts[] = {{-3, 1, 6}, {4, 1, 12}};
  for (const glm::vec3& p : posts) add("box", "white", p, glm::vec3(1, 2, 1));
  camera->transform().setPosition({0, 14, -2});
  camera->transform().setEulerAngles({55, 0, 0});
  auto& l = sun({30, 0, 0});
  renderer.prepare(e->world());  // makes the variant without the shadow sample for the deck
  const glm::mat4 viewProj = camera->projectionMatrix(static_cast<float>(W) / H) * camera->viewMatrix();
  auto pixel = [&](const glm::vec3& world) {
    const glm::vec4 c = viewProj * glm::vec4(world, 1);
    return glm::ivec2(static_cast<int>((c.x / c.w * 0.5f + 0.5f) * W), static_cast<int>((0.5f - c.y / c.w * 0.5f) * H));
  };
  for (float yaw : {0.0f, 70.0f, 160.0f, 230.0f, 300.0f}) {
    l.transform().setEulerAngles({30, yaw, 0});
    frame();
    const glm::vec3 d = l.direction();
    for (const glm::vec3& p : posts) {
      // Where a point 1.6 m up the post casts its shadow on the deck (clear of
      // the post as the camera sees it), and as far on the other side, in the light.
      const glm::vec3 base(p.x, 0, p.z), reach = glm::vec3(d.x, 0, d.z) * (1.0f / -d.y);
      const glm::ivec2 dark = pixel(base + reach * 1.6f), lit = pixel(base - reach * 1.6f);
      ASSERT_TRUE(dark.x >= 0 && dark.x < W && dark.y >= 0 && dark.y < H) << yaw;
      ASSERT_TRUE(lit.x >= 0 && lit.x < W && lit.y >= 0 && lit.y < H) << yaw;
      EXPECT_LT(luma(at(dark.x, dark.y)) + 30, luma(at(lit.x, lit.y)))
          << "sun yaw " << yaw << ", post at " << p.x << "," << p.z << ": " << luma(at(dark.x, dark.y)) << " vs "
          << luma(at(lit.x, lit.y));
    }
    EXPECT_GT(renderer.stats().drawCalls, 4) << "the deck is drawn in pieces";
    // The deck fills the lower half of the view: not one pixel of sky there.
    int sky = 0;
    for (int y = H / 2; y < H; ++y)
      for (int x = 0; x < W; ++x) sky += near(at(x, y), skyRgb, 6) ? 1 : 0;
    EXPECT_EQ(sky, 0) << "sun yaw " << yaw;
  }
}

// Only big receivers get a variant without the shadow sample at warm-up; a
// receiver is cut into pieces only when its variant exists, and cut or whole it
// shows the same picture.
TEST_F(RenderTest, ABigReceiverCutIntoPiecesShowsWhatItShowsWhole) {
  add("box", "white", {0, -0.5f, 20}, glm::vec3(80, 1, 80));
  add("box", "white", {2, 1, 8}, glm::vec3(1, 2, 1));
  camera->transform().setPosition({0, 14, -2});
  camera->transform().setEulerAngles({55, 0, 0});
  auto& l = sun({40, 30, 0});
  frame();  // nothing prepared: no variant to cut with, drawn whole
  const std::vector<uint8_t> whole = pixels;
  const int wholeCalls = renderer.stats().drawCalls;
  renderer.prepare(e->world());
  const int programs = renderer.programs();
  frame();
  EXPECT_GT(renderer.stats().drawCalls, wholeCalls);
  EXPECT_EQ(pixels, whole);
  // A small glossy receiver near the camera, big in the view: its own (sampled)
  // variant is made at warm-up, none without the sample; it is drawn whole.
  add("box", "car_red", {0, 11, 1}, glm::vec3(2, 0.5f, 2));
  renderer.prepare(e->world());
  EXPECT_EQ(renderer.programs(), programs + 1);
  frame();
  const Rgb small = at(W / 2, H / 2);
  EXPECT_GT(small.r, small.b + 60) << small.r << " " << small.g << " " << small.b;
  l.transform().setEulerAngles({40, 200, 0});
  frame();
  EXPECT_EQ(renderer.programs(), programs + 1) << "no variant made at first use";
}

// A road as a track is made: one mesh in parts along its length, casting no
// shadow itself; posts stand along it (one model of four, as scenery is merged,
// a lone one on it, a pole off its other side). The road takes the shadow sample
// only where a post's shadow can land, and the picture is the one drawn with
// the sample everywhere (by a renderer never prepared, which has no variant
// without it), wherever the sun stands.
TEST_F(RenderTest, ARoadInPartsShowsTheShadowsItShowsDrawnWhole) {
  auto road = std::make_shared<Mesh>();
  for (int part = 0; part < 3; ++part) {
    road->subMeshes.push_back({static_cast<uint32_t>(road->indices.size()), 60, ""});
    for (int q = 0; q < 10; ++q) {  // ten quads of 3 m along it
      const auto base = static_cast<uint32_t>(road->vertices.size());
      const float z0 = 30.0f * static_cast<float>(part) + 3.0f * static_cast<float>(q), z1 = z0 + 3.0f;
      // A gentle rise along the road, so the parts do not lie in one plane.
      for (auto [x, z] : {std::pair{-5.0f, z0}, {5.0f, z0}, {5.0f, z1}, {-5.0f, z1}}) {
        Vertex v;
        v.position = {x, z * 0.05f, z};
        v.normal = glm::normalize(glm::vec3(0, 1, -0.05f));
        v.uv = {x, z};
        road->vertices.push_back(v);
      }
      for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) road->indices.push_back(base + i);
    }
  }
  road->computeBounds();
  MeshRenderer& r = add("box", "white", {0, 0, 0});
  r.mesh = road;
  r.castShadows = false;
  auto row = std::make_shared<Mesh>();
  const Mesh box = makeBox();
  for (int i = 0; i < 4; ++i) {
    const auto base = static_cast<uint32_t>(row->vertices.size());
    for (Vertex v : box.vertices) {
      v.position = v.position * glm::vec3(0.6f, 3, 0.6f) + glm::vec3(0, 1.5f, 6.0f * static_cast<float>(i));
      row->vertices.push_back(v);
    }
    for (uint32_t idx : box.indices) row->indices.push_back(base + idx);
  }
  row->subMeshes.push_back({0, static_cast<uint32_t>(row->indices.size()), ""});
  row->computeBounds();
  MeshRenderer& posts = add("box", "white", {-6, 0.4f, 8});
  posts.mesh = row;
  add("box", "white", {1, 2.5f, 34}, glm::vec3(0.6f, 2, 0.6f));
  // Only the far end of this one's shadow can reach the road.
  add("box", "white", {8.5f, 2, 16}, glm::vec3(0.6f, 4, 0.6f));
  camera->transform().setPosition({0, 12, -8});
  camera->transform().setEulerAngles({35, 0, 0});
  auto& l = sun({40, 0, 0});
  Renderer whole;
  std::string err;
  ASSERT_TRUE(whole.init({}, &err)) << err;
  renderer.prepare(e->world());  // makes the road's variant without the sample
  int cutFrames = 0, shadowed = 0;
  for (float yaw : {0.0f, 60.0f, 100.0f, 150.0f, 220.0f, 280.0f}) {
    SCOPED_TRACE(yaw);
    l.transform().setEulerAngles({40, yaw, 0});
    whole.render(*e, W, H);
    const std::vector<uint8_t> want = readPixels(W, H);
    const int wholeCalls = whole.stats().drawCalls;
    frame();
    int differ = 0;
    for (size_t i = 0; i + 3 < want.size(); i += 4) differ += std::memcmp(&want[i], &pixels[i], 3) != 0 ? 1 : 0;
    EXPECT_EQ(differ, 0) << "pixels unlike the road drawn whole";
    cutFrames += renderer.stats().drawCalls > wholeCalls ? 1 : 0;
    int brightest = 0;
    for (int y = H / 2; y < H; ++y)
      for (int x = W / 4; x < 3 * W / 4; ++x) brightest = std::max(brightest, luma(at(x, y)));
    for (int y = H / 2; y < H; ++y)
      for (int x = W / 4; x < 3 * W / 4; ++x) shadowed += luma(at(x, y)) + 40 < brightest ? 1 : 0;
  }
  EXPECT_GT(cutFrames, 0) << "the road is drawn in pieces";
  EXPECT_GT(shadowed, 100) << "shadows fall on the road";
  whole.shutdown();
}

TEST_F(RenderTest, ManyObjectsOfOneKindDrawInOneCall) {
  for (int i = 0; i < 60; ++i) add("box", "red", {static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10) - 2.5f, 10}, glm::vec3(0.4f));
  add("sphere", "blue", {0, 0, 8});
  frame();
  // Two batches (boxes, sphere) and the sky.
  EXPECT_EQ(renderer.stats().drawCalls, 3);
  EXPECT_EQ(renderer.stats().instances, 61);
  // Behind the camera: culled, no draw.
  add("box", "green", {0, 0, -20});
  frame();
  EXPECT_EQ(renderer.stats().drawCalls, 3);
  EXPECT_EQ(renderer.stats().culled, 1);
  // A per-object colour keeps the batch (colours are per instance).
  e->world().findByName("sphere")->getComponent<MeshRenderer>()->material()->color = glm::vec4(1, 1, 0, 1);
  frame();
  EXPECT_EQ(renderer.stats().drawCalls, 3);
}

TEST_F(RenderTest, TransparencyParticlesAndWater) {
  auto& glass = add("box", "unlit_red", {0, 0, 0}, glm::vec3(3));
  glass.material()->transparency = 0.5f;
  frame();
  Rgb c = at(W / 2, H / 2);
  EXPECT_TRUE(near(c, {(255 + 51) / 2, 102 / 2, 204 / 2}, 12)) << c.r << " " << c.g << " " << c.b;
  glass.gameObject().setActive(false);

  auto& fx = e->world().create("Fx").addComponent<ParticleSystem>();
  fx.playOnAwake = false;
  fx.startSpeed = 0;
  fx.shapeRadius = 0;
  fx.startSize = fx.endSize = 2;
  fx.startColor = fx.endColor = glm::vec4(1, 1, 1, 1);
  fx.additive = true;
  fx.Burst(3);
  frame();
  EXPECT_GT(luma(at(W / 2, H / 2)), 230);
  EXPECT_EQ(renderer.stats().particles, 3);
  fx.Clear();

  auto& water = e->world().create("Water").addComponent<WaterSurface>();
  water.transform().setPosition({0, -2, 0});
  water.transparency = 0;
  frame();
  Rgb low = at(W / 2, H - 5);
  EXPECT_FALSE(near(low, skyRgb, 20));
  EXPECT_GT(low.b, low.r);
  EXPECT_TRUE(near(at(W / 2, 5), skyRgb));
}

// Fog goes by the distance along the view axis: none before fogStart, all fog
// colour past fogEnd, halfway between them half and half. The same for the lit
// surfaces and the water.
TEST_F(RenderTest, FogThickensAlongTheViewAxisOnSurfacesAndWater) {
  settings->fog = true;
  settings->fogFromSky = false;
  settings->fogColor = glm::vec3(1.0f, 0.0f, 0.0f);
  settings->fogStart = 20;
  settings->fogEnd = 60;
  settings->ambientSky = settings->ambientGround = glm::vec3(1);
  settings->ambientIntensity = 0.5f;
  auto& l = sun({90, 0, 0});  // overhead: the faces the camera sees get ambient light only
  l.shadows = false;
  // A white face lit by ambient alone: 0.95 * 0.5 of full white.
  const Rgb plain{121, 121, 121}, fog{255, 0, 0}, half{(121 + 255) / 2, 121 / 2, 121 / 2};
  const struct {
    float distance;  // of the face, from the eye along the view axis
    Rgb expected;
  } cases[] = {{10, plain}, {40, half}, {80, fog}};
  for (const auto& c : cases) {
    // The camera stands at z = -5, looking along +z.
    auto& wall = add("box", "white", {0, 0, c.distance - 2.5f}, glm::vec3(400, 400, 5));
    frame();
    EXPECT_TRUE(near(at(W / 2, H / 2), c.expected, 4))
        << c.distance << " m: " << at(W / 2, H / 2).r << " " << at(W / 2, H / 2).g << " " << at(W / 2, H / 2).b;
    // Off the view axis the face is no nearer along it: the same fog at the edge.
    EXPECT_TRUE(near(at(4, H / 2), at(W / 2, H / 2), 3)) << c.distance << " m";
    wall.gameObject().setActive(false);
  }
  // Water seen face on, opaque and flat: its deep colour four fifths of the way
  // to the shallow one, then fogged by its distance below the eye (no sun: no glint).
  l.intensity = 0;
  auto& water = e->world().create("Water").addComponent<WaterSurface>();
  water.waveHeight = 0;
  water.transparency = 0;
  water.deepColor = glm::vec3(0, 0, 0.5f);
  water.shallowColor = glm::vec3(0, 1, 0.5f);
  camera->transform().setEulerAngles({90, 0, 0});  // straight down
  for (const auto& c : {std::pair{10.0f, Rgb{0, 204, 128}}, {40.0f, Rgb{128, 102, 64}}, {80.0f, fog}}) {
    camera->transform().setPosition({0, c.first, 0});
    frame();
    EXPECT_TRUE(near(at(W / 2, H / 2), c.second, 4))
        << c.first << " m: " << at(W / 2, H / 2).r << " " << at(W / 2, H / 2).g << " " << at(W / 2, H / 2).b;
  }
}

TEST_F(RenderTest, TheSunGlintsOnWaterWhereItsMirrorImageIs) {
  auto& water = e->world().create("Water").addComponent<WaterSurface>();
  water.waveHeight = 0;  // a mirror: the glint sits exactly on the sun's image
  water.transparency = 0;
  auto& l = sun({20, 180, 0});  // low, ahead of the camera, shining toward it
  l.shadows = false;
  camera->transform().setPosition({0, 2, 0});
  camera->transform().setEulerAngles({20, 0, 0});  // looking down at the image
  frame();
  const int glint = luma(at(W / 2, H / 2));
  EXPECT_GT(glint, 200);
  EXPECT_LT(luma(at(W / 2, H - 3)), glint - 60);  // nearer water, away from it
  // The sun behind the camera: no glint anywhere on the water.
  l.transform().setEulerAngles({20, 0, 0});
  frame();
  EXPECT_LT(luma(at(W / 2, H / 2)), 160);
}

TEST_F(RenderTest, TheSunShowsAsADiscWithAGlowWhereItIs) {
  auto& l = sun({20, 180, 0});  // 20 degrees up, straight ahead of the camera
  l.shadows = false;
  camera->transform().setPosition({0, 0, 0});
  camera->transform().setEulerAngles({-20, 0, 0});  // looking at it
  frame();
  EXPECT_GT(luma(at(W / 2, H / 2)), 240);                       // the disc
  EXPECT_GT(luma(at(W / 2, H / 2 + 12)), luma(skyRgb) + 20);    // its glow, a few degrees out
  EXPECT_TRUE(near(at(2, 2), skyRgb));                          // plain sky far from it
  // The sun behind the camera: plain sky all over.
  l.transform().setEulerAngles({20, 0, 0});
  frame();
  EXPECT_TRUE(near(at(W / 2, H / 2), skyRgb));
  EXPECT_TRUE(near(at(W / 2, H / 2 + 12), skyRgb));
}

// A kept picture brought up to date where things moved shows what drawing the
// whole view shows: the moved box, its shadow where it left and where it went.
TEST_F(RenderTest, AKeptViewRedrawnWhereThingsMovedMatchesAWholeDrawing) {
  add("plane", "white", {0, -1, 0}, glm::vec3(40));
  add("box", "red", {-2, 0, 4});
  MeshRenderer& mover = add("box", "blue", {1.5f, 0, 4});
  sun({50, 30, 0});
  camera->transform().setPosition({0, 3, -4});
  camera->transform().setEulerAngles({25, 0, 0});
  auto kept = [&] {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.keptFramebuffer());
    std::vector<uint8_t> px = readPixels(W, H);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
  };
  const PixelRect all{0, 0, W, H};
  EXPECT_EQ(renderer.renderKept(*e, W, H).bounds(), all);  // the first picture is drawn whole
  // Nothing moved: nothing is drawn.
  EXPECT_TRUE(renderer.renderKept(*e, W, H).empty());
  EXPECT_TRUE(renderer.viewStands(*e, W, H));

  mover.transform().setPosition({0.8f, 0.3f, 4.5f});
  mover.transform().setEulerAngles({0, 30, 0});
  const Damage moved = renderer.renderKept(*e, W, H);
  ASSERT_FALSE(moved.empty());
  EXPECT_LT(moved.area(), 0.7 * W * H);  // a part, not the whole view
  const std::vector<uint8_t> partly = kept();
  renderer.render(*e, W, H);
  pixels = readPixels(W, H);
  size_t differ = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differ += i % 4 != 3 && pixels[i] != partly[i];
  EXPECT_EQ(differ, 0u);

  // A camera that moves is no standing view.
  camera->transform().setPosition({0, 3.2f, -4});
  EXPECT_FALSE(renderer.viewStands(*e, W, H));
}

// Icons' mipmaps are made on the processor; they must be the driver's own, texel
// for texel, or every icon drawn small would change.
TEST_F(RenderTest, MipmapsMadeLikeTheDriversMatchItsOwn) {
  const int n = 16;
  std::vector<uint8_t> px(n * n * 4);
  uint32_t seed = 7;
  for (uint8_t& b : px) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  const MipChain chain(n, n, px.data(), MipChain::Filter::AsDriver);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  ASSERT_EQ(chain.levels.size(), 5u);
  for (size_t level = 1; level < chain.levels.size(); ++level) {
    std::vector<uint8_t> driver(chain.levels[level].size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
    EXPECT_EQ(driver, chain.levels[level]) << "level " << level;
  }
  glDeleteTextures(1, &tex);
}

// Layers draw with one shared pair of programs; freeing them with one layer must
// not leave another's kept picture undrawable.
TEST_F(RenderTest, PictureLayersSharingProgramsStillDrawWhenOneIsFreed) {
  PictureLayer a, b;
  b.shareProgramsWith(a);
  for (PictureLayer* keep : {&a, &b}) {
    PictureLayer& gone = keep == &a ? b : a;
    ASSERT_TRUE(gone.begin(W, H));
    ASSERT_TRUE(keep->begin(W, H));
    glClearColor(0, 1, 0, 1);  // opaque green, premultiplied
    glClear(GL_COLOR_BUFFER_BIT);
    gone.destroy();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, W, H);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    keep->compose(0);
    pixels = readPixels(W, H);
    EXPECT_TRUE(near(at(W / 2, H / 2), {0, 255, 0}, 2)) << (keep == &a ? "a" : "b");
    keep->destroy();
  }
}

TEST_F(RenderTest, MinimapCameraRendersIntoANamedTexture) {
  add("plane", "unlit_red", {0, 0, 0}, glm::vec3(100));
  auto& map = e->world().create("MapCam").addComponent<Camera>();
  map.targetTexture = "MiniMap";
  map.targetWidth = 64;
  map.targetHeight = 32;
  map.orthographic = true;
  map.transform().setPosition({0, 50, 0});
  map.transform().setEulerAngles({90, 0, 0});
  frame();
  const NamedTexture* t = e->service<TextureTable>().find("MiniMap");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(t->height, 32);
  EXPECT_EQ(renderer.texture("MiniMap"), t->glTexture);
  std::vector<uint8_t> px(64 * 32 * 4);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  EXPECT_EQ(px[(16 * 64 + 32) * 4 + 0], 255);
  EXPECT_EQ(px[(16 * 64 + 32) * 4 + 1], 0);
  // The screen camera still sees the plane edge-on: the picture's middle is sky.
  EXPECT_TRUE(near(at(W / 2, 10), skyRgb));
}

TEST(RenderScene, ContentSceneRendersSkyAboveGround) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_NE(context().window(), nullptr);
  testing::TestEngine e2;
  e2->scenes().loadNow("GfxTest");
  e2.run(0.5);
  Renderer renderer;
  ASSERT_TRUE(renderer.init());
  renderer.prepare(e2->world());
  renderer.render(*e2, W, H);
  EXPECT_GT(renderer.stats().instances, 10);
  EXPECT_LT(renderer.stats().drawCalls, 120);  // shadow, minimap and main passes together
  auto pixels = readPixels(W, H);
  auto at = [&](int x, int y) {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 4];
    return Rgb{p[0], p[1], p[2]};
  };
  Rgb top = at(W / 2, 1), bottom = at(W / 2, H - 2);
  EXPECT_GT(top.b, top.r);  // sky
  EXPECT_GT(std::abs(top.b - bottom.b) + std::abs(top.r - bottom.r), 40);  // ground below

  // SD_RENDER_SHOTS=DIR also writes the scene at 1280x720 there, to look at.
  if (const char* dir = std::getenv("SD_RENDER_SHOTS")) {
    const int w = 1280, h = 720;
    OffscreenTarget out;
    std::string err;
    ASSERT_TRUE(out.create(w, h, &err)) << err;
    renderer.render(*e2, w, h, out.framebuffer());
    EXPECT_TRUE(saveScreenshot(std::string(dir) + "/gfxtest.png", w, h));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

}  // namespace
}  // namespace sd
