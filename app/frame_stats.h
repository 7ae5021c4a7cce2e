// Frame figures of the window loop: swap-to-swap intervals as a player sees
// them, the process's launch times, processor time and peak memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sd {

// Seconds since the kernel started this process; -1 when unknown.
double secondsSinceLaunch();
// Processor time of the whole process, every thread (the rasteriser's too).
double cpuSeconds();
// Peak resident memory so far (the kernel's high-water mark), in MB; -1 when unknown.
double peakResidentMb();

// The p-th quantile (0..1) of `v`, nearest rank; 0 when empty.
double percentile(std::vector<double> v, double p);

struct FrameFigures {
  int frames = 0;        // intervals recorded
  double medianMs = 0, p99Ms = 0, maxMs = 0;
  int over50 = 0;        // intervals longer than 50 ms
  double seconds = 0;    // from the first recorded swap to the last
  double cpuShare = 0;   // processor time over that span, in cores
};

// Intervals between swaps. The first swap of a scene carries one-off costs and
// counts as the launch (see WindowOptions::bench), not as an interval.
class FrameRecorder {
 public:
  // A swap at `t` seconds (any steady clock).
  void swap(double t, double cpu);
  // Forgets the intervals (a new scene shows); the next swap starts afresh.
  void restart() {
    intervals_.clear();
    first_ = last_ = -1;
  }
  const std::vector<double>& intervalsMs() const { return intervals_; }
  FrameFigures figures() const;

 private:
  std::vector<double> intervals_;
  double first_ = -1, last_ = -1, cpu0_ = 0, cpu1_ = 0;
};

// The one line a benchmark run prints (scripts/bench-window reads its fields):
//   bench: frames N median M ms p99 P ms max X ms over50 K span S s cpu C cores
//   cpu-per-frame U ms first-pixels A ms first-frame F ms complete D ms
//   peak-memory R MB at WxH, draw calls per frame Q (shadow Z)
// A: launch to the first pixels on screen (the sky colour while the renderer
// starts); F: to the scene's first frame; D: to the scene being complete (its
// banner shown; "-" when it has none).
void printBenchLine(std::FILE* out, const FrameFigures& f, double firstPixelsMs, double firstFrameMs,
                    double completeMs, int width, int height, double drawCalls, double shadowDrawCalls);

}  // namespace sd
