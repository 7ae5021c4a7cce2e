// Every test program runs without a display or a sound card: SDL renders
// offscreen (a real EGL context on Mesa), audio goes to the dummy driver, and
// llvmpipe uses two threads, as on the CI machines. Set before main(), so SDL
// and Mesa see them; a value already in the environment wins.
#include <cstdlib>

namespace {
const bool kEnvironmentSet = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LP_NUM_THREADS", "2", 0);
  return true;
}();
}  // namespace
