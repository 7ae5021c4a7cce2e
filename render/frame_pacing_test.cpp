#include "render/frame_pacing.h"

#include <gtest/gtest.h>

namespace sd {
namespace {

TEST(FramePacer, IdleRateKeepsTheProcessorShareWhateverAFrameCosts) {
  FramePacer p;
  p.frameCost(0.004);
  // Playing (recent input or a moving camera): the active rate.
  EXPECT_DOUBLE_EQ(p.interval(0.5, true), p.activeInterval);
  EXPECT_DOUBLE_EQ(p.interval(60.0, false), p.activeInterval);
  // Idle with cheap frames: the idle rate.
  EXPECT_DOUBLE_EQ(p.interval(10.0, true), p.idleInterval);
  // Idle with costly frames: slow enough that cost / interval is the share.
  for (int i = 0; i < 50; ++i) p.frameCost(0.05);
  EXPECT_NEAR(p.cpuPerFrame(), 0.05, 1e-3);
  EXPECT_NEAR(p.cpuPerFrame() / p.interval(10.0, true), p.idleCpuShare, 1e-9);
}

}  // namespace
}  // namespace sd
