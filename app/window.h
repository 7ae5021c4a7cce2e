// The windowed frame loop: an SDL2 window with an OpenGL 3.3 core context, the
// 3D view and the UI drawn every frame.
//
// One frame: pump SDL events (to the UI and to sd::Input) -> gamepads ->
// engine.tick(frame time) -> 3D view -> UI -> screenshot if due -> swap.
// Keys of the window itself: F11 toggles fullscreen, F3 the frame-time overlay.
// The loop ends when the window is closed, the engine is asked to quit, or the
// time limit passes; the screen saver stays off while it runs.
#pragma once

#include <string>

namespace sd {

class Engine;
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
  // Render this many frames once a scene shows, print the median and 99th
  // percentile frame time (GPU work included: glFinish) and the draw calls per
  // frame, then quit.
  int benchFrames = 0;
  // Fixed frame time in seconds (0: the measured real time). Screenshots and
  // benchmarks use 1/60 s so the picture at game time S is the same on every run.
  double fixedStep = 0;
  bool showOverlay = false;
};

// True when a window can be opened: SDL_VIDEODRIVER names a real driver
// (anything but "dummy"; "offscreen" needs no display), or X11 / Wayland is there.
bool displayAvailable();

// Runs the loop; returns the process exit code (0, or 1 when no window or no
// OpenGL 3.3 context could be made, with the reason on stderr).
int runWindowed(Engine& engine, const WindowOptions& options);
// The same with the game's command line (--seconds, --screenshot/--at, --bench-frames).
int runWindowed(Engine& engine, const Options& options);

}  // namespace sd
