// Frame pacing for the window loop: how often frames are drawn, from the
// measured cost of past frames.
//
// FramePacer picks the shortest time between two frames: the active rate while
// the player plays; while the game sits idle (no input for a while and a still
// camera, as on a menu), a lower rate that also keeps the drawing's processor
// time under a share of one core, however costly a frame is.
#pragma once

namespace sd {

class FramePacer {
 public:
  double activeInterval = 1.0 / 60.0;  // seconds between frames while playing
  double idleInterval = 1.0 / 30.0;    // at least this while idle
  double idleCpuShare = 0.15;          // of one core, while idle
  double idleAfter = 2.0;              // seconds without input before idling

  // One drawn frame cost this much processor time (every thread of the process).
  void frameCost(double cpuSeconds);
  // Seconds the next frame should start after the last one began. `sinceInput`:
  // seconds since the last input; `cameraStill`: the view did not move.
  double interval(double sinceInput, bool cameraStill) const;
  bool idle(double sinceInput, bool cameraStill) const { return sinceInput >= idleAfter && cameraStill; }
  // Running average of the processor time per drawn frame (seconds).
  double cpuPerFrame() const { return cpu_; }

 private:
  double cpu_ = 0;
  bool seen_ = false;
};

}  // namespace sd
