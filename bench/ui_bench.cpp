// What drawing the UI costs, offscreen at 1280x720: the HUD of the first level
// (eight seconds in, the autopilot driving), a race's HUD, and the main menu with
// the daily calendar open, each drawn whole over a 3D frame drawn once. Reports
// the processor time (every thread, so the software rasteriser's work counts)
// of drawing the laid-out UI and finishing it, per frame (laying it out is not
// counted), the draw calls and the pixels drawn without a texture read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include "engine/testing/testing.h"
#include "engine/ui/ui_system.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/selection.h"
#include "platform/racing/race_settings.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/offscreen.h"
#include "render/renderer.h"
#include "render/ui/ui_renderer.h"
#include "render/ui/ui_draw.h"
#include "render/ui_frame.h"

namespace sd {
namespace {

double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

enum class UiScene { Level0, Race, Menu };

void BM_UiDraw(benchmark::State& state) {
  constexpr int w = 1280, h = 720;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  GlContext ctx;
  OffscreenTarget target;
  std::string err;
  GlContextOptions o;
  o.hidden = true;
  o.vsync = false;
  if (!ctx.create(o, &err) || !target.create(w, h, &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  testing::TestEngine e;
  e->setScreenSize(w, h);
  const auto scene = static_cast<UiScene>(state.range(0));
  if (scene == UiScene::Menu) {
    e->scenes().loadNow("MainMenu");
    e.run(2.0);
  } else if (scene == UiScene::Race) {
    PlayerSelectionFields::selectedPlayerIndex = 0;
    e->store().setInt("TrackIndex", 0);
    e->store().setString("RaceType", "Circuit");
    e->service<RaceOptions>().autopilot = true;
    e->scenes().loadNow("MultiplayerScene");
    e.run(8.0);
  } else {
    MainMenuSelection::levelIndex = 0;
    e->scenes().loadNow("RunnerScene");
    Autopilot::enable(*e);
    e.run(8.0);
  }
  Renderer r;
  UiRenderer ui;
  if (!r.init({}, &err) || !ui.init(ctx.window(), ctx.context())) {
    state.SkipWithError(err.empty() ? "UI renderer" : err.c_str());
    return;
  }
  ui.finishFonts();
  const GLuint fbo = target.framebuffer();
  r.prepare(e->world());
  r.render(*e, w, h, fbo);  // the 3D frame under the UI, and the minimap's picture
  glFinish();
  double drawMs = 0, area = 0, draws = 0, plain = 0;
  int frames = 0;
  for (auto _ : state) {
    ui.newFrame(*e);
    ui.build(*e);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    const double c0 = processCpuMs();
    redrawUi();
    glFinish();
    drawMs += processCpuMs() - c0;
    area += uiDrawArea();
    if (const UiDrawStats* s = lastUiDrawStats()) {
      draws += s->draws;
      plain += s->opaque + s->plain;
    }
    ++frames;
  }
  state.counters["ui_cpu_ms_per_frame"] = drawMs / std::max(frames, 1);
  state.counters["ui_kpx_per_frame"] = area / std::max(frames, 1) / 1000.0;
  state.counters["plain_kpx_per_frame"] = plain / std::max(frames, 1) / 1000.0;  // drawn without a texture read
  state.counters["draws_per_frame"] = draws / std::max(frames, 1);
  ui.shutdown();
  r.shutdown();
}
BENCHMARK(BM_UiDraw)
    ->ArgName("scene_level0_race_menu")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
}  // namespace sd
