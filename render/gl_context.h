// A window with an OpenGL 3.3 core context (SDL2), for the game window, tests,
// benchmarks and tools. With SDL_VIDEODRIVER=offscreen it needs no display at all.
#pragma once

#include <string>
#include <vector>

#include "render/damage.h"

struct SDL_Window;

namespace sd {

struct GlContextOptions {
  int width = 1280;
  int height = 720;
  std::string title = "stuntdrive";
  bool hidden = false;
  bool resizable = true;
  bool fullscreen = false;
  int msaaSamples = 0;
  bool vsync = true;
};

class GlContext {
 public:
  GlContext() = default;
  ~GlContext() { destroy(); }
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Initialises SDL video if needed, opens the window and makes the context
  // current. False (with `error` set) when there is no display or no GL 3.3.
  bool create(const GlContextOptions& options, std::string* error = nullptr);
  void destroy();

  SDL_Window* window() const { return window_; }
  void* context() const { return context_; }
  // Size of the drawable in pixels (differs from the window size on high-DPI screens).
  void drawableSize(int& w, int& h) const;
  void swap();
  // Whether showRegions() works here (the window system copies parts of the back
  // buffer to the screen: GLX_MESA_copy_sub_buffer).
  bool canShowRegions();
  // Shows these rectangles of the back buffer (pixels, origin at the bottom left)
  // without swapping: the back buffer keeps the whole frame, so the next one may
  // draw over it only what changed.
  void showRegions(const std::vector<PixelRect>& rects);

 private:
  bool regionsKnown_ = false;  // the copy function was looked up
  void* display_ = nullptr;
  void* copySubBuffer_ = nullptr;
  void* currentDrawable_ = nullptr;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool ownsVideo_ = false;
};

}  // namespace sd
