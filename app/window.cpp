#include "app/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/engine.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/renderer.h"
#include "render/screenshot.h"

#if __has_include("render/ui/ui_renderer.h")
#include "render/ui/ui_renderer.h"
#define SD_HAVE_UI 1
#endif
#if __has_include("app/sdl_input.h")
#include "app/sdl_input.h"
#define SD_HAVE_SDL_INPUT 1
#endif

namespace sd {

namespace {

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto i = static_cast<size_t>(std::clamp(p * static_cast<double>(v.size() - 1) + 0.5, 0.0,
                                          static_cast<double>(v.size() - 1)));
  return v[i];
}

bool sceneShown(Engine& e) { return !e.scenes().activeScene().empty() && !e.scenes().loading(); }

}  // namespace

bool displayAvailable() {
  if (const char* drv = std::getenv("SDL_VIDEODRIVER"); drv && *drv) return std::string(drv) != "dummy";
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

int runWindowed(Engine& engine, const Options& o) {
  WindowOptions w;
  w.seconds = o.seconds;
  w.screenshot = o.screenshot;
  w.screenshotAt = o.screenshotAt;
  w.benchFrames = o.benchFrames;
  if (!w.screenshot.empty() || w.benchFrames > 0) {
    w.fixedStep = 1.0 / 60.0;
    w.vsync = false;
  }
  return runWindowed(engine, w);
}

int runWindowed(Engine& engine, const WindowOptions& o) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "stuntdrive: cannot start SDL video: %s\n", SDL_GetError());
    return 1;
  }
  // Gamepads are optional: no controller support is not an error.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

  GlContext ctx;
  GlContextOptions co;
  co.width = o.width;
  co.height = o.height;
  co.title = o.title;
  co.fullscreen = o.fullscreen;
  co.vsync = o.vsync;
  co.msaaSamples = o.msaaSamples;
  std::string err;
  if (!ctx.create(co, &err)) {
    std::fprintf(stderr, "stuntdrive: %s\n", err.c_str());
    return 1;
  }
  SDL_DisableScreenSaver();

  Renderer renderer;
  if (!renderer.init({}, &err)) {
    std::fprintf(stderr, "stuntdrive: the 3D renderer cannot start: %s\n", err.c_str());
    return 1;
  }
#ifdef SD_HAVE_UI
  UiRenderer ui;
  bool uiOk = ui.init(ctx.window(), ctx.context());
#endif

  int w = 0, h = 0;
  ctx.drawableSize(w, h);
  engine.setScreenSize(w, h);
  std::string preparedScene = "\n";  // nothing prepared yet
  auto prepareIfNew = [&] {
    if (engine.scenes().activeScene() != preparedScene && !engine.scenes().loading()) {
      preparedScene = engine.scenes().activeScene();
      renderer.prepare(engine.world());
    }
  };
  prepareIfNew();

  bool fullscreen = o.fullscreen, overlay = o.showOverlay, running = true, shotTaken = o.screenshot.empty();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  std::vector<double> benchTimes, recent;
  std::vector<int> benchDraws, benchShadowDraws;
  int exitCode = 0;

  while (running) {
    Uint64 frameStart = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(frameStart - last) / freq;
    last = frameStart;
    if (o.fixedStep > 0) dt = o.fixedStep;
    dt = std::clamp(dt, 0.0, 0.25);

    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
#ifdef SD_HAVE_UI
      if (uiOk) ui.processEvent(ev);
#endif
#ifdef SD_HAVE_SDL_INPUT
      feedSdlEvent(engine, ev);
#endif
      if (ev.type == SDL_QUIT) running = false;
      if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
      if (ev.type == SDL_KEYDOWN && !ev.key.repeat) {
        if (ev.key.keysym.sym == SDLK_F11) {
          fullscreen = !fullscreen;
          SDL_SetWindowFullscreen(ctx.window(), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        } else if (ev.key.keysym.sym == SDLK_F3) {
          overlay = !overlay;
        }
      }
    }
    if (!running) break;
#ifdef SD_HAVE_SDL_INPUT
    updateGamepad(engine);
#endif

    ctx.drawableSize(w, h);
    engine.setScreenSize(w, h);
    engine.tick(dt);
    if (engine.quitRequested()) break;
    prepareIfNew();

    renderer.render(engine, w, h);
#ifdef SD_HAVE_UI
    if (uiOk) {
      ui.newFrame(engine);
      if (overlay && !recent.empty()) {
        char text[160];
        std::snprintf(text, sizeof text, "%.1f ms  (median %.1f, p99 %.1f)  %d draw calls  %d triangles",
                      recent.back(), percentile(recent, 0.5), percentile(recent, 0.99),
                      renderer.stats().drawCalls, renderer.stats().triangles);
        ui.drawOverlayText(text);
      }
      ui.draw(engine);
    }
#endif
    if (!shotTaken && engine.clock().time() + 1e-9 >= o.screenshotAt) {
      shotTaken = true;
      if (saveScreenshot(o.screenshot, w, h)) {
        std::printf("screenshot %s at game time %.3f s (%dx%d)\n", o.screenshot.c_str(), engine.clock().time(), w, h);
      } else {
        std::fprintf(stderr, "stuntdrive: cannot write screenshot %s\n", o.screenshot.c_str());
        exitCode = 1;
      }
    }
    const bool benching = o.benchFrames > 0 && sceneShown(engine);
    // Offscreen, the swap does not wait for the GPU: finish the work to time it.
    if (benching || overlay) glFinish();
    ctx.swap();
    double ms = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq * 1000.0;
    recent.push_back(ms);
    if (recent.size() > 120) recent.erase(recent.begin());
    if (!overlay && recent.size() > 1) recent.erase(recent.begin(), recent.end() - 1);

    if (benching) {
      benchTimes.push_back(ms);
      benchDraws.push_back(renderer.stats().drawCalls);
      benchShadowDraws.push_back(renderer.stats().shadowDrawCalls);
      if (static_cast<int>(benchTimes.size()) >= o.benchFrames) {
        std::vector<double> draws(benchDraws.begin(), benchDraws.end());
        std::vector<double> shadow(benchShadowDraws.begin(), benchShadowDraws.end());
        std::printf("bench: %d frames at %dx%d: median %.2f ms, p99 %.2f ms; draw calls per frame %.0f (shadow %.0f); "
                    "%d triangles, %d instances\n",
                    o.benchFrames, w, h, percentile(benchTimes, 0.5), percentile(benchTimes, 0.99),
                    percentile(draws, 0.5), percentile(shadow, 0.5), renderer.stats().triangles,
                    renderer.stats().instances);
        std::fflush(stdout);
        break;
      }
    }
    // The engine's real time: the wall clock, or the sum of fixed steps.
    if (o.seconds > 0 && engine.clock().realTime() >= o.seconds && shotTaken && o.benchFrames <= 0) break;
  }

#ifdef SD_HAVE_UI
  ui.shutdown();
#endif
  renderer.shutdown();
  ctx.destroy();
  SDL_EnableScreenSaver();
  return exitCode;
}

}  // namespace sd
