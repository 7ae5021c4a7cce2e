// Frame pacing for the window loop: whether a frame is drawn, and how soon the
// next tick comes.
//
// The engine ticks at the active rate (60 a second) whenever anything happens, so
// a change shows within a frame. After each tick the pacer decides:
//  - draw when the window needs a frame (the first, exposed, resized, a
//    screenshot due), when the player gave input in the last half second, when
//    the engine's visible stamp moved (see Engine::visibleStamp: transforms,
//    shown or hidden objects, the UI, waves and particles, a time scale change),
//    when the 3D view's fingerprint changed (camera settings, materials, lights),
//    and, in doubt, whenever game time runs while a routine or delayed call waits
//    on it or on frames (a countdown: its next step is on its way);
//  - otherwise hold: the window keeps showing the last frame, and once nothing
//    was drawn for a second the ticks slow to the idle rate.
// While drawing, frames come at the active rate; with no input for a while, a
// still camera, no body in motion and no routine's step due within `busyWithin`
// (a menu left alone, not a level's countdown) at a lower rate chosen so drawing takes about
// `idleCpuShare` of one core, but never below the idle rate: what moves stays
// smooth.
#pragma once

#include <cstdint>
#include <functional>

namespace sd {

class Engine;

struct PaceSignals {
  bool mustDraw = false;  // the window needs a frame, or a screenshot is due
  bool input = false;     // input arrived since the last tick
  bool cameraStill = false;
  // The 3D view's fingerprint, asked only when nothing else decided (0: none).
  std::function<uint64_t()> viewPrint;
};

class FramePacer {
 public:
  double activeInterval = 1.0 / 60.0;  // seconds between frames while playing
  double idleInterval = 1.0 / 30.0;    // the slowest rate while something moves
  double idleCpuShare = 0.25;          // of one core, while left alone
  double idleAfter = 2.0;              // seconds without input before that
  double inputHold = 0.5;              // seconds input keeps frames coming
  double holdBeforeSlowing = 1.0;      // seconds without a frame before ticks slow
  double busyWithin = 1.1;             // a routine's step due this soon: not left alone

  // After a tick at time `now` (seconds): true when this frame should be drawn.
  bool shouldDraw(Engine& engine, const PaceSignals& signals, double now);
  // One drawn frame cost this much processor time (every thread of the process).
  void frameCost(double cpuSeconds);
  // Seconds from this tick's start to the next one's.
  double interval() const { return interval_; }
  // Why the last decision was to draw (for the overlay and tests); "" = held.
  const char* reason() const { return reason_; }
  // Running average of the processor time per drawn frame (seconds).
  double cpuPerFrame() const { return cpu_; }

 private:
  uint64_t stamp_ = 0, view_ = 0;
  bool seenStamp_ = false;
  double lastInput_ = -1e9, lastDraw_ = -1e9;
  double interval_ = 1.0 / 60.0;
  double cpu_ = 0;
  bool seenCost_ = false;
  const char* reason_ = "";
};

}  // namespace sd
