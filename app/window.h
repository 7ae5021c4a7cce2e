// The windowed frame loop: an SDL2 window with an OpenGL 3.3 core context, the
// 3D view and the UI.
//
// One frame: pump SDL events (to the UI and to sd::Input) -> gamepads ->
// engine.tick(frame time) -> 3D view -> UI -> screenshot if due -> swap.
// Keys of the window itself: F11 toggles fullscreen, F3 the frame-time overlay.
// The loop ends when the window is closed, the engine is asked to quit, or the
// time limit passes; the screen saver stays off while it runs.
//
// Drawing no more than needed, so a software rasteriser keeps up and a menu left
// alone leaves the processor be: after each tick the frame pacer
// (render/frame_pacing.h) decides from the scene's state whether anything
// visible changed; when nothing did, the window keeps showing the last frame.
// The UI is kept as a picture while it stands still (app/ui_picture_cache.h).
// Benchmark runs (bench, benchFrames) print frame figures (app/frame_stats.h).
// SD_RENDER_SCALE=0.5..1 in the environment draws the 3D view at that share of
// the resolution, scaled up (to look at it, or to compare costs: a software
// rasteriser pays about as much to scale the picture up as it saves drawing it).
#pragma once

#include <deque>
#include <functional>
#include <string>

namespace sd {

class Engine;
class Renderer;
class UiPictureCache;
class UiRenderer;
struct Options;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string title = "stuntdrive";
  bool fullscreen = false;
  bool vsync = true;
  int msaaSamples = 0;
  // Quit once the engine's real time reaches this (0: run until closed): the wall
  // clock, or the sum of fixed steps when `fixedStep` is set. Real time, not game
  // time, so a paused game still ends.
  double seconds = 0;
  // Save the frame shown at game time `screenshotAt` (the first frame at or past
  // it) as a PNG; then go on running (or stop, if `seconds` has passed).
  std::string screenshot;
  double screenshotAt = 0;
  // Measure the run as a player sees it (real time, paced as usual): every
  // swap-to-swap interval from the scene's first frame until the level completes
  // or `seconds` pass, then print one line (see printBenchLine in
  // app/frame_stats.h) and quit.
  bool bench = false;
  // Draw this many frames flat out with the fixed step once a scene shows, then
  // print the same line and quit (the renderer's cost, frame for frame). The
  // scene's first frame, with its one-off costs, counts as the launch.
  int benchFrames = 0;
  // Fixed frame time in seconds (0: the measured real time). Screenshots and
  // benchmarks use 1/60 s so the picture at game time S is the same on every run.
  double fixedStep = 0;
  bool showOverlay = false;
  // Share of the resolution the 3D view is drawn at (0: full).
  float renderScale = 0;
  // Pace the frames as described above (off for benchFrames).
  bool pace = true;
  // Told the window's state (fullscreen, windowed size in screen units) as it
  // closes, so the next launch can open it the same way.
  std::function<void(bool fullscreen, int width, int height)> onClose;
  // Loads the first scene once the window shows its first pixels (none: the
  // scene is already there); false ends the run with exit code 1.
  std::function<bool()> loadScene;
};

// True when a window can be opened: SDL_VIDEODRIVER names a real driver
// (anything but "dummy"; "offscreen" needs no display), or X11 / Wayland is there.
bool displayAvailable();

// Readies a scene just activated for its frames (`width` x `height`, into the
// window's framebuffer 0): its meshes, textures and programs, and what the
// driver compiles for each way its frames draw. `ui` may be null; `copiesWhole`:
// the window cannot show parts of a frame (see UiPictureCache::warmUp). Returns
// what is left for idle moments between frames, one step a call (true once
// done). Only a scene that opens on a standing view (a menu) leaves code to
// make: there, the view drawn straight and the UI drawn into the window, which
// come once a player moves the camera. A scene drawn straight from the start (a
// level, a race: its minimap camera draws every frame) readies everything its
// play can draw now, so that nothing compiles in a frame a player sees moving;
// what it leaves (icons of panels not shown yet) only uploads.
std::deque<std::function<bool()>> prepareScene(Engine& engine, Renderer& renderer, UiPictureCache& frame,
                                               UiRenderer* ui, int width, int height, bool copiesWhole);

// Runs the loop; returns the process exit code (0, or 1 when no window or no
// OpenGL 3.3 context could be made, with the reason on stderr).
int runWindowed(Engine& engine, const WindowOptions& options);
// The same with the game's command line (--seconds, --screenshot/--at, --bench,
// --bench-frames) and the first scene's loader.
int runWindowed(Engine& engine, const Options& options, std::function<bool()> loadScene = {});

}  // namespace sd
