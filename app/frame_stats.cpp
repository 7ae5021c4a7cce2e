/*
 * Measures the process through Linux's own counters and condenses the window loop's swap times
 * into one benchmark line. swap() gathers intervals and processor time, figures() reduces them to
 * a FrameFigures, and printBenchLine() writes that out with the launch times its caller supplies.
 * Off Linux the process figures fall back to -1 or 0.
 */
#include "app/frame_stats.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifdef __linux__
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#endif

namespace sd {

double secondsSinceLaunch() {
#ifdef __linux__
  std::ifstream f("/proc/self/stat");
  std::string line;
  if (!std::getline(f, line)) return -1;
  // Fields after the command name (which may hold spaces) in parentheses; the
  // start time (in clock ticks since boot) is field 22, the 20th after it.
  size_t close = line.rfind(')');
  // The last ')' is the one searched for, because the command name may itself contain parentheses.
  if (close == std::string::npos) return -1;
  std::istringstream in(line.substr(close + 1));
  std::string field;
  // The first word after the name is field 3, so counting starts there.
  for (int i = 3; i <= 22 && in >> field; ++i)
    if (i == 22) {
      timespec now{};
      clock_gettime(CLOCK_BOOTTIME, &now);
      // Ticks become seconds since boot: 12345 ticks at 100 per second are 123.45 s. The clock
      // read above also counts from boot, so the difference is the process's age.
      const double started = std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
      return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
    }
#endif
  return -1;
}

double cpuSeconds() {
#ifdef __linux__
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
#else
  return 0;
#endif
}

double peakResidentMb() {
#ifdef __linux__
  std::ifstream f("/proc/self/status");
  std::string line;
  // The value follows the six characters of the label and is in kB: 204800 gives 200 MB.
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
#endif
  return -1;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Adding 0.5 before the cast rounds to the nearest index. With ten values, p 0.99 gives 9.41,
  // index 9; p 1 gives 9.5, and the clamp keeps larger results inside the vector.
  auto i = static_cast<size_t>(std::clamp(p * static_cast<double>(v.size() - 1) + 0.5, 0.0,
                                          static_cast<double>(v.size() - 1)));
  return v[i];
}

void FrameRecorder::swap(double t, double cpu) {
  // The first swap after construction or restart() only sets the start of the span, so N swaps
  // record N - 1 intervals.
  if (last_ >= 0) {
    intervals_.push_back((t - last_) * 1000.0);
  } else {
    first_ = t;
    cpu0_ = cpu;
  }
  last_ = t;
  cpu1_ = cpu;
}

FrameFigures FrameRecorder::figures() const {
  FrameFigures f;
  f.frames = static_cast<int>(intervals_.size());
  // Leaves at the zero defaults; max_element below would otherwise return end(), which must not be
  // dereferenced.
  if (intervals_.empty()) return f;
  f.medianMs = percentile(intervals_, 0.5);
  f.p99Ms = percentile(intervals_, 0.99);
  f.maxMs = *std::max_element(intervals_.begin(), intervals_.end());
  f.over50 = static_cast<int>(std::count_if(intervals_.begin(), intervals_.end(), [](double ms) { return ms > 50.0; }));
  f.seconds = last_ - first_;
  // Three processor seconds over a two-second span are 1.5 cores.
  f.cpuShare = f.seconds > 0 ? (cpu1_ - cpu0_) / f.seconds : 0;
  return f;
}

void printBenchLine(std::FILE* out, const FrameFigures& f, double firstPixelsMs, double firstFrameMs,
                    double completeMs, int width, int height, double drawCalls, double shadowDrawCalls) {
  char complete[32] = "-";
  if (completeMs >= 0) std::snprintf(complete, sizeof complete, "%.0f", completeMs);
  std::fprintf(out,
               "bench: frames %d median %.2f ms p99 %.2f ms max %.2f ms over50 %d span %.1f s cpu %.2f cores "
               "cpu-per-frame %.1f ms "
               "first-pixels %.0f ms first-frame %.0f ms complete %s ms peak-memory %.0f MB at %dx%d, draw calls per frame %.0f "
               "(shadow %.0f)\n",
               f.frames, f.medianMs, f.p99Ms, f.maxMs, f.over50, f.seconds, f.cpuShare,
               f.frames > 0 ? f.cpuShare * f.seconds * 1000.0 / f.frames : 0.0, firstPixelsMs, firstFrameMs, complete,
               peakResidentMb(), width, height, drawCalls, shadowDrawCalls);
  std::fflush(out);
}

}  // namespace sd
