// Frame time of the 3D renderer, drawn offscreen at 1280x720: a made-up scene of
// about 200 meshes (cars with wheels, trees, ramps, crates, cones) on a ground and
// a road, with sun shadows and a minimap camera; and the game's first level with
// the autopilot driving. Reports median and 99th-percentile frame time (glFinish
// included, so the software rasteriser's work counts), the processor time per
// frame over every thread (steadier than wall time on a busy machine: what a
// software rasteriser costs) and the draw calls per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "engine/assets.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/light.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_settings.h"
#include "engine/testing/testing.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/offscreen.h"
#include "render/renderer.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/selection.h"
#include "platform/racing/race_settings.h"

namespace sd {
namespace {

void add(World& w, const char* mesh, const char* material, glm::vec3 pos, glm::vec3 scale = glm::vec3(1),
         float yaw = 0, GameObject* parent = nullptr) {
  auto& go = w.create(mesh, parent);
  go.transform().setLocalPosition(pos);
  go.transform().setLocalEulerAngles({0, yaw, 0});
  go.transform().setLocalScale(scale);
  auto& r = go.addComponent<MeshRenderer>();
  r.setMesh(mesh);
  if (material) r.materials = {Assets::get().find<Material>(material)};
}

// 200 meshes: 16 cars of 5 meshes, 60 trees, 30 cones, 20 crates, 8 ramps, 2 planes.
void buildScene(World& w) {
  w.create("Settings").addComponent<RenderSettings>();
  auto& sun = w.create("Sun").addComponent<Light>();
  sun.transform().setEulerAngles({50, 65, 0});
  auto& cam = w.create("Camera").addComponent<Camera>();
  cam.transform().setPosition({-6, 5.5f, -14});
  cam.transform().setEulerAngles({12, 15, 0});
  auto& map = w.create("MapCamera").addComponent<Camera>();
  map.targetTexture = "MiniMap";
  map.orthographic = true;
  map.orthographicSize = 60;
  map.drawEffects = false;
  map.transform().setPosition({0, 100, 40});
  map.transform().setEulerAngles({90, 0, 0});
  add(w, "plane", "ground_grass", {0, 0, 0}, glm::vec3(1000, 1, 1000));
  add(w, "plane", "road", {0, 0.02f, 80}, glm::vec3(9, 1, 240));
  for (int i = 0; i < 16; ++i) {
    auto& car = w.create("Car");
    car.transform().setPosition({(i % 2 ? 2.0f : -2.0f), 0, 4.0f + 7.0f * static_cast<float>(i)});
    auto& r = car.addComponent<MeshRenderer>();
    r.setMesh("car_body");
    for (float x : {-0.8f, 0.8f})
      for (float z : {-1.35f, 1.35f}) add(w, "wheel", nullptr, {x, 0.35f, z}, glm::vec3(1), 0, &car);
  }
  for (int i = 0; i < 60; ++i) {
    float side = i % 2 ? 1.0f : -1.0f;
    add(w, i % 3 ? "pine" : "tree", nullptr, {side * (9.0f + static_cast<float>(i % 5) * 4.0f), 0, static_cast<float>(i) * 3.5f},
        glm::vec3(1.0f + 0.1f * static_cast<float>(i % 4)), static_cast<float>(i) * 37.0f);
  }
  for (int i = 0; i < 30; ++i)
    add(w, "traffic_cone", nullptr, {i % 2 ? 4.8f : -4.8f, 0, 6.0f + 4.0f * static_cast<float>(i / 2)});
  for (int i = 0; i < 20; ++i)
    add(w, "box", "ramp_wood", {7.0f + static_cast<float>(i % 4) * 1.3f, 0.6f, 10.0f + static_cast<float>(i / 4) * 9.0f},
        glm::vec3(1.2f), static_cast<float>(i) * 11.0f);
  for (int i = 0; i < 8; ++i)
    add(w, i % 2 ? "wedge" : "ramp_big", i % 2 ? "ramp" : nullptr, {0, i % 2 ? 1.0f : 0.0f, 20.0f + 22.0f * static_cast<float>(i)},
        i % 2 ? glm::vec3(7, 2, 9) : glm::vec3(1));
}

// Processor time of the whole process (every thread), milliseconds.
double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A hidden window's context and a 1280x720 colour + depth framebuffer.
struct Offscreen {
  static constexpr int w = 1280, h = 720;
  GlContext ctx;
  OffscreenTarget target;
  GLuint fbo = 0;
  bool open(std::string& err) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GlContextOptions o;
    o.hidden = true;
    o.vsync = false;
    if (!ctx.create(o, &err) || !target.create(w, h, &err)) return false;
    fbo = target.framebuffer();
    return true;
  }
};

// Steps the engine a frame and draws it, per iteration; reports the figures.
void measureFrames(benchmark::State& state, testing::TestEngine& e, Renderer& r, const Offscreen& out) {
  glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
  r.prepare(e->world());
  for (int i = 0; i < 3; ++i) r.render(*e, out.w, out.h, out.fbo);
  glFinish();
  std::vector<double> ms;
  double cpu0 = processCpuMs();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    e.frames(1);
    r.render(*e, out.w, out.h, out.fbo);
    glFinish();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  double cpu = (processCpuMs() - cpu0) / static_cast<double>(std::max<size_t>(ms.size(), 1));
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms.empty() ? 0.0 : ms[static_cast<size_t>(p * static_cast<double>(ms.size() - 1) + 0.5)]; };
  state.counters["median_ms"] = pct(0.5);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["cpu_ms_per_frame"] = cpu;
  state.counters["draw_calls"] = r.stats().drawCalls;
  state.counters["shadow_draw_calls"] = r.stats().shadowDrawCalls;
  state.counters["meshes"] = r.stats().instances + r.stats().culled;
  state.counters["triangles"] = r.stats().triangles;
}

// Opens the offscreen target, builds the scene with `setup`, then measures its
// frames drawn at `scale` of the target's size.
void measureScene(benchmark::State& state, const std::function<void(testing::TestEngine&)>& setup, float scale = 1) {
  Offscreen out;
  std::string err;
  if (!out.open(err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  testing::TestEngine e;
  setup(e);
  Renderer r;
  if (!r.init({}, &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  r.setRenderScale(scale);
  measureFrames(state, e, r, out);
  r.shutdown();
}

void BM_RenderFrame(benchmark::State& state) {
  measureScene(state, [](testing::TestEngine& e) {
    buildScene(e->world());
    e.frames(1);
  });
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The first level, eight seconds in, the autopilot driving on: road, ocean, sky,
// the car and the pickups' sparkles, as a player sees it (without the HUD).
void BM_RenderRunnerLevel(benchmark::State& state) {
  measureScene(
      state,
      [](testing::TestEngine& e) {
        MainMenuSelection::levelIndex = 0;
        e->scenes().loadNow("RunnerScene");
        Autopilot::enable(*e);
        e.run(8.0);
      },
      static_cast<float>(state.range(0)) / 100.0f);
}
BENCHMARK(BM_RenderRunnerLevel)->ArgName("scale_percent")->Arg(100)->Arg(75)->Unit(benchmark::kMillisecond)->Iterations(240);

// An eight-car race on track 0, twelve seconds in (the field strung out along the
// road ahead), the autopilot driving: road, barriers, scenery, seven rivals and
// the minimap, without the HUD.
void BM_RenderRace(benchmark::State& state) {
  measureScene(state, [](testing::TestEngine& e) {
    PlayerSelectionFields::selectedPlayerIndex = 0;
    e->store().setInt("TrackIndex", 0);
    e->store().setString("RaceType", "Circuit");
    e->store().setInt(kRaceOpponentsKey, 7);
    e->service<RaceOptions>().autopilot = true;
    e->scenes().loadNow("MultiplayerScene");
    e.run(12.0);
  });
}
BENCHMARK(BM_RenderRace)->Unit(benchmark::kMillisecond)->Iterations(240);

}  // namespace
}  // namespace sd
