// Frame pacing for the window loop: how sharp the 3D view can be drawn and how
// often frames are drawn, from the measured cost of past frames.
//
// ResolutionGovernor keeps frames within a time budget on a slow (software)
// renderer: over budget, the 3D view is drawn at a lower share of the window's
// resolution (then scaled up); well under it, sharper again. It looks at the
// median of a window of frames, so one slow frame (a burst of particles) changes
// nothing, and after it had to lower the resolution it waits before trying a
// sharper one again, so it does not flip between two steps.
//
// FramePacer picks the shortest time between two frames: the active rate while
// the player plays; while the game sits idle (no input for a while and a still
// camera, as on a menu), a lower rate that also keeps the drawing's processor
// time under a share of one core, however costly a frame is.
#pragma once

#include <vector>

namespace sd {

class ResolutionGovernor {
 public:
  // Shares of the window's resolution, sharpest first.
  static constexpr float kSteps[] = {1.0f, 0.85f, 0.75f, 0.67f};
  static constexpr int kWindow = 20;         // frames per decision
  static constexpr int kHoldAfterDrop = 300;  // frames before trying sharper again

  explicit ResolutionGovernor(double budgetMs = 1000.0 / 60.0) : budgetMs_(budgetMs) {}

  // Feeds the time one frame kept the machine busy (waiting for the display or
  // for the frame cap excluded); returns the share to draw the next frame at.
  float update(double busyMs);
  float scale() const { return kSteps[step_]; }
  // Smallest share used so far.
  float lowest() const { return kSteps[lowest_]; }

 private:
  double budgetMs_;
  std::vector<double> window_;
  int step_ = 0, lowest_ = 0, hold_ = 0;
};

class FramePacer {
 public:
  double activeInterval = 1.0 / 60.0;  // seconds between frames while playing
  double idleInterval = 1.0 / 30.0;    // at least this while idle
  double idleCpuShare = 0.2;           // of one core, while idle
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
