// The window's --screenshot FILE --at S: the first frame drawn at or past game
// time S is saved as a PNG. When game time stands still (an advert, a pause) or
// runs too slowly to get there, the run still ends: at --seconds of real time,
// or `patience` seconds of real time after S when no limit was given, with an
// error saying how far game time got.
#pragma once

#include <string>

namespace sd {

class Engine;

class ScreenshotRequest {
 public:
  ScreenshotRequest(std::string path, double atGameTime) : path_(std::move(path)), at_(atGameTime) {}

  bool wanted() const { return !path_.empty(); }
  bool pending() const { return wanted() && !taken_; }
  // The frame being drawn now should be saved.
  bool due(Engine& engine) const;
  // Saves the frame in the bound framebuffer (before its swap); prints a line.
  // False, with the reason on stderr, when the file cannot be written.
  bool take(Engine& engine, int width, int height);
  // Real time after which a run waiting for the shot gives up; 0: never.
  double giveUpAt(double secondsLimit) const;
  // Reports a shot that never came (stderr); false.
  bool reportMissed(Engine& engine) const;

  static constexpr double patience = 60.0;

 private:
  std::string path_;
  double at_ = 0;
  bool taken_ = false;
};

}  // namespace sd
