/*
 * Decides when a requested frame is saved, saves it, and reports the outcome on stdout or stderr.
 * The request stays pending until take() runs, so due() is asked for each drawn frame and take()
 * follows once; giveUpAt() and reportMissed() serve a run whose game time never gets there.
 */
#include "app/screenshot_request.h"

#include <cstdio>

#include "engine/engine.h"
#include "render/screenshot.h"

namespace sd {

bool ScreenshotRequest::due(Engine& engine) const {
  return pending() && engine.clock().time() + 1e-9 >= at_;
}

bool ScreenshotRequest::take(Engine& engine, int width, int height) {
  // Set before the write, so a failed save is not tried again with the next frame.
  taken_ = true;
  const double t = engine.clock().time();
  if (!saveScreenshot(path_, width, height)) {
    std::fprintf(stderr, "stuntdrive: cannot write screenshot %s\n", path_.c_str());
    return false;
  }
  std::printf("screenshot %s at game time %.3f s (%dx%d)\n", path_.c_str(), t, width, height);
  return true;
}

double ScreenshotRequest::giveUpAt(double secondsLimit) const {
  if (!pending()) return 0;
  return secondsLimit > 0 ? secondsLimit : at_ + patience;
}

bool ScreenshotRequest::reportMissed(Engine& engine) const {
  std::fprintf(stderr,
               "stuntdrive: no screenshot %s: game time reached only %.3f s of %.3f s (paused, or an advert "
               "showing?) before the run ended\n",
               path_.c_str(), engine.clock().time(), at_);
  return false;
}

}  // namespace sd
