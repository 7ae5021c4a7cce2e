#include "app/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>


#include "app/frame_stats.h"
#include "app/options.h"
#include "app/screenshot_request.h"
#include "app/sdl_input.h"
#include "app/ui_picture_cache.h"
#include "engine/engine.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/render_settings.h"
#include "game/services/settings_file.h"
#include "render/driver_memory.h"
#include "render/frame_pacing.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/renderer.h"
#include "render/ui/ui_renderer.h"

namespace sd {

namespace {

// A step of the warm-up left for later runs when this much of the frame's time
// is left (a step is a few milliseconds: one program's code).
constexpr double kWarmIdle = 0.008;

bool sceneShown(Engine& e) { return !e.scenes().activeScene().empty() && !e.scenes().loading(); }

// Events that show a player at the controls.
bool isInput(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYHATMOTION:
      return true;
    default:
      return false;
  }
}

// What a benchmark run watches for in the events stream: the level completed
// (the run ends) and the banner shown (the scene is complete).
struct BenchWatch {
  bool levelDone = false;
  bool bannerShown = false;
  void listen(Engine& e) {
    e.events().addListener([this](std::string_view type, const std::string& line) {
      if (type == "analytics" && line.find("\"status\":\"complete\"") != std::string::npos) levelDone = true;
      if (type == "ad" && line.find("\"kind\":\"banner\"") != std::string::npos &&
          line.find("\"shown\":true") != std::string::npos)
        bannerShown = true;
    });
  }
};

// The frame-time overlay (F3): the last frame and the recent ones.
struct Overlay {
  bool on = false;
  std::vector<double> recent;  // milliseconds, the last two seconds or so
  void book(double ms) {
    if (!on) {
      recent.clear();
      return;
    }
    recent.push_back(ms);
    if (recent.size() > 120) recent.erase(recent.begin());
  }
  std::string text(const Renderer& r, const char* why) const {
    if (!on || recent.empty()) return {};
    char t[240];
    std::snprintf(t, sizeof t, "%.1f ms  (median %.1f, p99 %.1f)  %d draw calls  %d triangles  [%s]", recent.back(),
                  percentile(recent, 0.5), percentile(recent, 0.99), r.stats().drawCalls, r.stats().triangles,
                  *why ? why : "held");
    return t;
  }
};

}  // namespace

bool displayAvailable() {
  if (const char* drv = std::getenv("SDL_VIDEODRIVER"); drv && *drv) return std::string(drv) != "dummy";
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

int runWindowed(Engine& engine, const Options& o, std::function<bool()> loadScene) {
  WindowOptions w;
  w.loadScene = std::move(loadScene);
  w.seconds = o.seconds;
  w.screenshot = o.screenshot;
  w.screenshotAt = o.screenshotAt;
  w.benchFrames = o.benchFrames;
  w.bench = o.bench;
  if (!w.screenshot.empty() || w.benchFrames > 0) {
    w.fixedStep = 1.0 / 60.0;
    w.vsync = false;
  }
  if (w.benchFrames > 0) w.pace = false;
  // Screenshots and benchmarks keep the default window; a player's run opens the
  // window as it was left.
  if (w.screenshot.empty() && w.benchFrames <= 0 && !w.bench) {
    auto& settings = engine.service<SettingsFile>();
    if (settings.fullscreen) w.fullscreen = *settings.fullscreen;
    if (settings.windowWidth && settings.windowHeight) {
      w.width = *settings.windowWidth;
      w.height = *settings.windowHeight;
    }
    w.onClose = [&settings](bool fullscreen, int width, int height) {
      settings.rememberWindow(fullscreen, width, height);
    };
  }
  if (const char* s = std::getenv("SD_RENDER_SCALE"); s && *s) w.renderScale = std::clamp(std::strtof(s, nullptr), 0.5f, 1.0f);
  return runWindowed(engine, w);
}

std::deque<std::function<bool()>> prepareScene(Engine& engine, Renderer& renderer, UiPictureCache& frame,
                                               UiRenderer* ui, int w, int h, bool copiesWhole) {
  // The last scene's kept pictures (made again when needed) and icons go first:
  // the new scene's preparation is where memory peaks.
  frame.releasePictures();
  if (ui) ui->sceneChanged(engine.world());
  frame.readyPrograms();  // compiled with the renderer's, which lets the compiler go
  renderer.prepare(engine.world());
  // What the first frames draw now: a standing view is kept in pictures, a moving
  // one drawn into the window. The UI into its pictures is readied either way: a
  // level or race lays a big panel (pause, results, an advert) as a picture over
  // its moving view, and a menu's standing view is laid so from the start.
  // (Only a standing view's frame is put together offscreen and copied whole.)
  const bool keptFirst = renderer.viewKeepable(engine, w, h);
  frame.warmUp(engine, ui, 0, w, h, !keptFirst, true, copiesWhole && keptFirst);
  releaseIdleDriverCode();
  // A standing view's other way, the view and the UI drawn into the window, comes
  // in the idle moments before a player can move it (Renderer::warmUpMore has
  // nothing left for a scene drawn straight from the start); then the icons of
  // panels not shown yet, which only upload.
  std::deque<std::function<bool()>> later;
  later.push_back([&renderer] { return !renderer.warmUpMore(); });
  if (keptFirst)
    later.push_back([&engine, &frame, ui, w, h] {
      frame.warmUp(engine, ui, 0, w, h, true, false);
      return true;
    });
  later.push_back([&engine, ui] { return !ui || !ui->uploadIconAhead(engine); });
  // Last, the heap's holes the last scene and the warm-up left (a millisecond or two).
  later.push_back([] {
    returnFreeHeap();
    return true;
  });
  return later;
}

int runWindowed(Engine& engine, const WindowOptions& o) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "stuntdrive: cannot start SDL video: %s\n", SDL_GetError());
    return 1;
  }
  Renderer renderer;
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
  releaseIdleDriverCode();  // the compiler library as loaded; the renderer reads back what it runs
  // First pixels at once, in the scene's sky colour (the game's dark blue while
  // the scene is still to load), while the scene loads and the renderer gets
  // ready (shaders, uploads, the font atlas); the scene's first frame follows.
  {
    const RenderSettings* rs = RenderSettings::current();
    const glm::vec3 sky = rs ? rs->horizon() : glm::vec3(0.07f, 0.09f, 0.17f);
    int cw = 0, ch = 0;
    ctx.drawableSize(cw, ch);
    glViewport(0, 0, cw, ch);
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ctx.swap();
  }
  const double firstPixels = secondsSinceLaunch();
  UiRenderer uiRenderer;  // its font atlas bakes on a thread while the scene loads
  UiRenderer* ui = uiRenderer.init(ctx.window(), ctx.context()) ? &uiRenderer : nullptr;
  if (o.loadScene && !o.loadScene()) {
    uiRenderer.shutdown();
    ctx.destroy();
    SDL_EnableScreenSaver();
    return 1;
  }
  // The scene's procedural textures are generated on worker threads while the
  // renderer and the UI start.
  renderer.startTextures(engine.world());
  // Gamepads are optional: no controller support is not an error.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

  if (!renderer.init({}, &err)) {
    std::fprintf(stderr, "stuntdrive: the 3D renderer cannot start: %s\n", err.c_str());
    return 1;
  }
  // A software rasteriser pays as much to scale a smaller picture up as it saves
  // drawing it: the 3D view is drawn at full resolution unless asked otherwise.
  if (o.renderScale > 0) renderer.setRenderScale(o.renderScale);
  // Uploaded before the scene's shaders compile, so that the two peaks of scratch
  // memory never meet.
  if (ui) ui->finishFonts();
  UiPictureCache frame;

  int w = 0, h = 0;
  ctx.drawableSize(w, h);
  engine.setScreenSize(w, h);
  std::string preparedScene = "\n";  // nothing prepared yet
  // What a scene's preparation leaves for idle moments between its frames: each
  // step true once done.
  std::deque<std::function<bool()>> warmLater;
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
  // When the load of the scene to show next began (the start of the frame that
  // asked for it; the launch for the first scene), and how far the scene
  // prepared last is from its first frame on screen.
  double frameBegan = now();
  double loadBegan = frameBegan - std::max(secondsSinceLaunch(), 0.0);
  enum class FirstFrame { Shown, Prepared, Drawn } firstOfScene = FirstFrame::Shown;
  auto prepareIfNew = [&] {
    if (engine.scenes().activeScene() != preparedScene && !engine.scenes().loading()) {
      preparedScene = engine.scenes().activeScene();
      if (loadBegan < 0) loadBegan = frameBegan;  // loaded within one frame
      warmLater = prepareScene(engine, renderer, frame, ui, w, h, !ctx.canShowRegions());
      firstOfScene = FirstFrame::Prepared;
    }
  };
  prepareIfNew();
  bool fullscreen = o.fullscreen, running = true;
  bool mustDraw = true;  // the window needs a frame (first one, exposed, resized)
  Overlay overlay;
  overlay.on = o.showOverlay;
  ScreenshotRequest shot(o.screenshot, o.screenshotAt);
  FramePacer pacer;
  FrameRecorder recorder;
  BenchWatch watch;
  const bool benching = o.bench || o.benchFrames > 0;
  if (benching) watch.listen(engine);
  double firstFrame = -1, complete = -1;
  std::vector<double> draws, shadowDraws;
  double last = now(), lastSwap = last, cpuAtSwap = cpuSeconds();
  int exitCode = 0;
  glm::mat4 lastView(0.0f);
  bool loadingShown = false;  // a frame drawn since the pending scene load began
  bool keptDroppedForLoad = false;  // the kept pictures freed for the pending load

  // Shows the frame drawn last and books its time; true when the benchmark is done.
  auto present = [&]() -> bool {
    if (frame.showsRegions())
      ctx.showRegions(frame.regions());
    else
      ctx.swap();
    const double swapped = now();
    const double cpu = cpuSeconds();
    if (firstFrame < 0) firstFrame = secondsSinceLaunch();
    if (firstOfScene == FirstFrame::Drawn) {
      // Wall-clock seconds from the frame that asked for the scene (a press) to
      // its first frame on screen (the events' own times add up capped frame times).
      firstOfScene = FirstFrame::Shown;
      engine.events().emit("shown", {{"scene", preparedScene}, {"wait", std::round((swapped - loadBegan) * 1e4) / 1e4}});
      loadBegan = -1;
    }
    if (complete < 0 && watch.bannerShown) complete = secondsSinceLaunch();
    pacer.frameCost(cpu - cpuAtSwap);
    cpuAtSwap = cpu;
    overlay.book((swapped - lastSwap) * 1000.0);
    lastSwap = swapped;
    if (!benching || !sceneShown(engine)) return false;
    recorder.swap(swapped, cpu);
    if (recorder.intervalsMs().size() > draws.size()) {
      draws.push_back(renderer.stats().drawCalls);
      shadowDraws.push_back(renderer.stats().shadowDrawCalls);
    }
    const bool done = (o.benchFrames > 0 && static_cast<int>(recorder.intervalsMs().size()) >= o.benchFrames) ||
                      (o.bench && watch.levelDone);
    if (done) {
      printBenchLine(stdout, recorder.figures(), firstPixels * 1000.0, firstFrame * 1000.0, complete * 1000.0, w, h,
                     percentile(draws, 0.5), percentile(shadowDraws, 0.5));
    }
    return done;
  };
  bool pending = false;  // a drawn frame waits for its swap
  // Focus counts once the window has had it (a desktop without a window manager never gives it).
  bool minimised = false, focused = false, hadFocus = false;

  while (running) {
    const double frameStart = now();
    frameBegan = frameStart;
    double dt = frameStart - last;
    last = frameStart;
    if (o.fixedStep > 0) dt = o.fixedStep;
    dt = std::clamp(dt, 0.0, 0.25);

    bool input = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (ui) ui->processEvent(ev);
      feedSdlEvent(engine, ev);
      input = input || isInput(ev);
      if (ev.type == SDL_QUIT) running = false;
      if (ev.type == SDL_WINDOWEVENT) {
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
        // Minimised or without focus, the game is in the background (game time
        // stands still, a reminder is scheduled); a screenshot or benchmark run
        // keeps playing whatever the window manager does with the focus.
        if (o.fixedStep <= 0 && !o.bench) {
          switch (ev.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED: minimised = true; break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: minimised = false; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: hadFocus = focused = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; break;
            default: break;
          }
          engine.setAppPaused(minimised || (hadFocus && !focused));
        }
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            ev.window.event == SDL_WINDOWEVENT_SHOWN || ev.window.event == SDL_WINDOWEVENT_RESTORED)
          mustDraw = true;
      }
      if (ev.type == SDL_KEYDOWN && !ev.key.repeat) {
        if (ev.key.keysym.sym == SDLK_F11) {
          fullscreen = !fullscreen;
          SDL_SetWindowFullscreen(ctx.window(), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        } else if (ev.key.keysym.sym == SDLK_F3) {
          overlay.on = !overlay.on;
        }
      }
    }
    if (!running) break;
    updateGamepad(engine);

    ctx.drawableSize(w, h);
    engine.setScreenSize(w, h);
    engine.tick(dt);
    if (engine.quitRequested()) break;
    syncCursor(engine);  // the pointer hidden or locked by the game (CursorLockHide)
    // A scene on its way: its textures are made on worker threads as soon as its
    // objects exist, while the load's last frames run.
    if (engine.scenes().loading()) {
      renderer.startTextures(engine.world());
      if (loadBegan < 0) loadBegan = frameStart;
    }
    prepareIfNew();
    // The frame drawn last time was rasterised while this tick ran: show it now.
    if (pending) {
      pending = false;
      if (present()) break;
    }

    // --- Draw the frame, or hold the last one when nothing in it changed. ---
    const Camera* cam = Camera::main();
    const glm::mat4 view = cam ? cam->viewMatrix() : glm::mat4(0.0f);
    PaceSignals signals;
    signals.mustDraw = mustDraw || shot.due(engine) || !o.pace || overlay.on;
    signals.input = input;
    signals.cameraStill = view == lastView;
    signals.viewPrint = [&] { return renderer.viewPrint(engine, w, h); };
    lastView = view;
    // While a scene loads, the frame showing the loading panel is drawn once and
    // then held: the load's few frames go to the load, not to redrawing the old scene.
    const bool loading = engine.scenes().loading();
    if (!loading) loadingShown = false;
    const bool holdForLoad = loading && loadingShown && !signals.mustDraw;
    // The loading panel is on screen: the old scene's kept pictures (the window's
    // size each) go now, before the new scene's meshes and textures arrive, so the
    // two scenes' memory never adds up.
    if (holdForLoad && !keptDroppedForLoad) {
      frame.releasePictures();
      renderer.dropKeptPicture();
      keptDroppedForLoad = true;
    }
    if (!loading) keptDroppedForLoad = false;
    if (!holdForLoad && pacer.shouldDraw(engine, signals, frameStart) &&
        frame.draw(engine, renderer, ui, w, h, o.pace && !mustDraw && !shot.due(engine),
                   overlay.text(renderer, pacer.reason()), ctx.canShowRegions())) {
      mustDraw = false;
      if (firstOfScene == FirstFrame::Prepared) firstOfScene = FirstFrame::Drawn;
      if (shot.due(engine) && !shot.take(engine, w, h)) exitCode = 1;
      // Start the rasteriser on this frame; it is shown after the next tick,
      // which runs meanwhile.
      glFlush();
      pending = true;
      loadingShown = loading;
    }

    // The engine's real time: the wall clock, or the sum of fixed steps. A run
    // waiting for its screenshot still ends, in real time, when game time stands still.
    const double realTime = engine.clock().realTime();
    if (shot.pending()) {
      if (const double limit = shot.giveUpAt(o.seconds); limit > 0 && realTime >= limit) {
        shot.reportMissed(engine);
        exitCode = 1;
        break;
      }
    } else if (shot.wanted() && o.seconds <= 0 && !benching) {
      break;  // the shot was the run's purpose; --seconds keeps the game going after it
    } else if (o.seconds > 0 && realTime >= o.seconds) {
      if (o.bench && !watch.levelDone) {
        if (pending) present();
        printBenchLine(stdout, recorder.figures(), firstPixels * 1000.0, firstFrame * 1000.0, complete * 1000.0, w, h,
                       percentile(draws, 0.5), percentile(shadowDraws, 0.5));
      }
      if (o.benchFrames <= 0) break;
    }

    // Idle moments first go to what the scene's preparation left, a step at a
    // time (a step forced into a busy frame would be the hitch it is there to
    // spare: a busy scene does it when it next idles, a pause say).
    while (!warmLater.empty() && o.pace && o.fixedStep <= 0 && frameStart + pacer.interval() - now() > kWarmIdle)
      if (warmLater.front()()) warmLater.pop_front();
    // Wait for the next tick (input ends the wait at once). A scene on its way
    // loads a step a tick behind its loading panel, drawn once and held: those
    // ticks run back to back, so that what a press asked for shows sooner.
    if (o.pace && o.fixedStep <= 0 && !engine.scenes().loading()) {
      const double left = frameStart + pacer.interval() - now();
      if (left > 0.0005) SDL_WaitEventTimeout(nullptr, static_cast<int>(left * 1000.0));
    }
  }

  if (o.onClose) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(ctx.window(), &ww, &wh);
    o.onClose(fullscreen, ww, wh);
  }
  frame.destroy();
  if (ui) ui->shutdown();
  renderer.shutdown();
  ctx.destroy();
  SDL_EnableScreenSaver();
  return exitCode;
}

}  // namespace sd
