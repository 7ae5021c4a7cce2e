#include "app/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#endif

#include "app/options.h"
#include "engine/engine.h"
#include "engine/gfx/camera.h"
#include "render/frame_pacing.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/renderer.h"
#include "render/screenshot.h"

#if __has_include("render/ui/ui_renderer.h")
#include "render/picture_layer.h"
#include "render/ui/ui_renderer.h"
#include "render/ui_frame.h"

#include <imgui.h>
#include <thread>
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

// Seconds since the kernel started this process (its start time comes in clock
// ticks, 10 ms on most systems); -1 when unknown.
double secondsSinceLaunch() {
#ifdef __linux__
  std::ifstream f("/proc/self/stat");
  std::string line;
  if (!std::getline(f, line)) return -1;
  // Fields after the command name (which may hold spaces) in parentheses; the
  // start time is field 22, the 20th after it.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(line.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && in >> field; ++i)
    if (i == 22) {
      timespec now{};
      clock_gettime(CLOCK_BOOTTIME, &now);
      const double started = std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
      return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
    }
#endif
  return -1;
}

// Processor time of the whole process, every thread (the rasteriser's too).
double cpuSeconds() {
#ifdef __linux__
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
#else
  return 0;
#endif
}

// Peak resident memory so far (VmHWM), in MB; -1 when unknown.
double peakResidentMb() {
#ifdef __linux__
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
#endif
  return -1;
}

// Events that show a player at the controls (and end idling).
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
  if (w.benchFrames > 0) w.pace = false;
  if (const char* s = std::getenv("SD_RENDER_SCALE"); s && *s) w.renderScale = std::clamp(std::strtof(s, nullptr), 0.5f, 1.0f);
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

  // The scene's procedural textures are generated on worker threads while the
  // window and its context are made.
  Renderer renderer;
  renderer.startTextures(engine.world());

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

  if (!renderer.init({}, &err)) {
    std::fprintf(stderr, "stuntdrive: the 3D renderer cannot start: %s\n", err.c_str());
    return 1;
  }
  // A software rasteriser pays as much to scale a smaller picture up as it saves
  // drawing it: the 3D view is drawn at full resolution unless asked otherwise.
  if (o.renderScale > 0) renderer.setRenderScale(o.renderScale);
#ifdef SD_HAVE_UI
  UiRenderer ui;
  bool uiOk = ui.init(ctx.window(), ctx.context());
  // The UI's font atlas (some tens of milliseconds of glyph rasterising) is built
  // on a thread while the renderer prepares the scene; the UI's first frame only
  // uploads it.
  std::thread fontAtlas;
  if (uiOk && ImGui::GetCurrentContext()) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (!atlas->IsBuilt()) fontAtlas = std::thread([atlas] { atlas->Build(); });
  }
  PictureLayer uiPicture, uiProbe;
  uint64_t uiPrint = 0, pictured = 0;  // the last frame's UI, the kept picture's
  int uiStill = 0;                     // frames the UI did not change
  double uiArea = 0;                   // pixels the last UI drew (overlaps counted)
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
#ifdef SD_HAVE_UI
  if (fontAtlas.joinable()) fontAtlas.join();
#endif

  bool fullscreen = o.fullscreen, overlay = o.showOverlay, running = true, shotTaken = o.screenshot.empty();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
  double last = now(), lastSwap = last, lastInput = last, firstFrame = -1;
  double sleptSinceSwap = 0, cpuAtSwap = cpuSeconds();
  bool mustDraw = true;  // the window needs a frame (first one, exposed, resized)
  glm::mat4 lastView(0.0f);
  FramePacer pacer;
  std::vector<double> benchTimes, recent;
  std::vector<int> benchDraws, benchShadowDraws;
  double benchCpu0 = 0;
  int benchFrame = 0;
  int exitCode = 0;

  // Shows the frame drawn last and books its time; true when the benchmark is done.
  auto presentFrame = [&](bool benching) -> bool {
    ctx.swap();
    const double swapped = now();
    if (firstFrame < 0) {
      firstFrame = secondsSinceLaunch();
#ifdef SD_HAVE_UI
      // The font atlas now lives in its texture: drop the processor's copies
      // (tens of megabytes; ImGui rebuilds them should it ever need them).
      if (uiOk && ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->ClearTexData();
#endif
    }
    // A frame's time: from the last swap to this one, the machine's work in it
    // (the rasteriser's too, as the swap waits for it) but not the cap's sleep.
    const double ms = (swapped - lastSwap) * 1000.0;
    const double busyMs = std::max(0.0, ms - sleptSinceSwap * 1000.0);
    lastSwap = swapped;
    sleptSinceSwap = 0;
    const double cpu = cpuSeconds();
    pacer.frameCost(cpu - cpuAtSwap);
    cpuAtSwap = cpu;
    recent.push_back(busyMs);
    if (recent.size() > 120) recent.erase(recent.begin());
    if (!overlay && recent.size() > 1) recent.erase(recent.begin(), recent.end() - 1);

    if (benching) {
      // The scene's first frame carries one-off costs (the UI's font atlas and
      // shaders, first uploads): it counts as the launch, the next N as frames.
      if (benchFrame++ == 0) {
        benchCpu0 = cpu;
      } else {
        benchTimes.push_back(ms);
        benchDraws.push_back(renderer.stats().drawCalls);
        benchShadowDraws.push_back(renderer.stats().shadowDrawCalls);
      }
      if (static_cast<int>(benchTimes.size()) >= o.benchFrames) {
        const std::vector<double>& times = benchTimes;
        std::vector<double> draws(benchDraws.begin(), benchDraws.end());
        std::vector<double> shadow(benchShadowDraws.begin(), benchShadowDraws.end());
        const double frames = static_cast<double>(benchTimes.size());
        std::printf("bench: %d frames at %dx%d: median %.2f ms, p99 %.2f ms, max %.2f ms; draw calls per frame %.0f "
                    "(shadow %.0f); %d triangles, %d instances; first frame %.0f ms after launch; cpu %.2f ms per "
                    "frame; peak memory %.0f MB\n",
                    o.benchFrames, w, h, percentile(times, 0.5), percentile(times, 0.99),
                    times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()), percentile(draws, 0.5),
                    percentile(shadow, 0.5), renderer.stats().triangles, renderer.stats().instances,
                    firstFrame * 1000.0, (cpu - benchCpu0) * 1000.0 / frames, peakResidentMb());
        std::fflush(stdout);
        return true;
      }
    }
    return false;
  };
  bool pending = false, pendingBench = false;  // a drawn frame waits for its swap
  // Focus counts once the window has had it (a desktop without a window manager never gives it).
  bool minimised = false, focused = false, hadFocus = false;

  while (running) {
    const double frameStart = now();
    double dt = frameStart - last;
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
      if (isInput(ev)) lastInput = frameStart;
      if (ev.type == SDL_QUIT) running = false;
      if (ev.type == SDL_WINDOWEVENT) {
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
        // Minimised or without focus, the game is in the background (game time
        // stands still, a reminder is scheduled); a screenshot or benchmark run
        // keeps playing whatever the window manager does with the focus.
        if (o.fixedStep <= 0) {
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
    // The frame drawn last time was rasterised while this tick ran: show it now.
    if (pending) {
      pending = false;
      if (presentFrame(pendingBench)) break;
    }

    const Camera* cam = Camera::main();
    const glm::mat4 view = cam ? cam->viewMatrix() : glm::mat4(0.0f);
    const bool cameraStill = view == lastView;
    lastView = view;
    const bool benching = o.benchFrames > 0 && sceneShown(engine);
    const bool shotDue = !shotTaken && engine.clock().time() + 1e-9 >= o.screenshotAt;

    // --- Draw the frame (or find that it would show the same picture). ---
    bool drawn = true;
#ifdef SD_HAVE_UI
    // A UI that stood still for two frames is drawn first into a 1x1 probe (its
    // fingerprint tells whether it changed) and then, only when it did, into the
    // kept picture laid over the 3D view. Laying the picture over costs about one
    // screenful of texture reads: worth it only for a UI that draws more than that
    // (a menu's panels), not for a few buttons over the game.
    const bool layered = uiOk && uiStill >= 2 && !overlay && uiArea >= static_cast<double>(w) * h;
    uint64_t print = 0;
    if (layered) {
      ui.newFrame(engine);
      if (uiProbe.begin(1, 1)) {
        ui.draw(engine);
        print = uiDrawFingerprint();
      } else {
        ui.draw(engine);
      }
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (o.pace && !mustDraw && !shotDue && print != 0 && print == pictured && renderer.showsSame(engine, w, h)) {
        drawn = false;  // the window already shows this frame
      } else {
        renderer.render(engine, w, h);
        glFlush();  // the rasteriser starts on the 3D view meanwhile
        if (print == 0 || print != pictured || renderer.stats().targetViews > 0) {
          // Changed (or shows a render target that was just redrawn): redraw the picture.
          pictured = 0;
          if (print != 0 && uiPicture.begin(w, h)) {
            redrawUi();
            pictured = print;
          }
        }
        if (pictured != 0) {
          uiPicture.compose(0);
        } else {
          // No picture could be made: draw the UI straight onto the frame.
          glBindFramebuffer(GL_FRAMEBUFFER, 0);
          redrawUi();
        }
      }
    } else {
      renderer.render(engine, w, h);
      glFlush();
      if (uiOk) {
        ui.newFrame(engine);
        if (overlay && !recent.empty()) {
          char text[200];
          std::snprintf(text, sizeof text,
                        "%.1f ms  (median %.1f, p99 %.1f)  %d draw calls  %d triangles",
                        recent.back(), percentile(recent, 0.5), percentile(recent, 0.99),
                        renderer.stats().drawCalls, renderer.stats().triangles);
          ui.drawOverlayText(text);
        }
        ui.draw(engine);
        print = uiDrawFingerprint();
      }
      pictured = 0;
    }
    uiStill = print != 0 && print == uiPrint ? uiStill + 1 : 0;
    uiPrint = print;
    if (uiOk) uiArea = uiDrawArea();
#else
    renderer.render(engine, w, h);
#endif

    if (shotDue) {
      shotTaken = true;
      if (saveScreenshot(o.screenshot, w, h)) {
        std::printf("screenshot %s at game time %.3f s (%dx%d)\n", o.screenshot.c_str(), engine.clock().time(), w, h);
      } else {
        std::fprintf(stderr, "stuntdrive: cannot write screenshot %s\n", o.screenshot.c_str());
        exitCode = 1;
      }
    }

    // Start the rasteriser on this frame; it is shown after the next tick, which
    // runs meanwhile.
    if (drawn) {
      mustDraw = false;
      glFlush();
      pending = true;
      pendingBench = benching;
    }
    // The engine's real time: the wall clock, or the sum of fixed steps.
    if (o.seconds > 0 && engine.clock().realTime() >= o.seconds && shotTaken && o.benchFrames <= 0) break;

    // Cap the frame rate; idle, wait longer (input ends the wait at once).
    if (o.pace && o.fixedStep <= 0) {
      const double until = frameStart + pacer.interval(frameStart - lastInput, cameraStill);
      double left = until - now();
      if (left > 0.0005) {
        const double before = now();
        SDL_WaitEventTimeout(nullptr, static_cast<int>(left * 1000.0));
        sleptSinceSwap += now() - before;
      }
    }
  }

#ifdef SD_HAVE_UI
  uiPicture.destroy();
  uiProbe.destroy();
  ui.shutdown();
#endif
  renderer.shutdown();
  ctx.destroy();
  SDL_EnableScreenSaver();
  return exitCode;
}

}  // namespace sd
