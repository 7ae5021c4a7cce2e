#include "render/frame_pacing.h"

#include <gtest/gtest.h>

namespace sd {
namespace {

TEST(ResolutionGovernor, LowersOverBudgetAndComesBackOnlyWhenWellUnder) {
  ResolutionGovernor g(16.0);
  auto feed = [&](int frames, double ms) {
    for (int i = 0; i < frames; ++i) g.update(ms);
    return g.scale();
  };
  EXPECT_EQ(feed(100, 12.0), 1.0f);  // within budget: stays sharp
  // A few slow frames among many fast ones change nothing (the median decides).
  for (int i = 0; i < 10; ++i) {
    g.update(40.0);
    feed(3, 12.0);
  }
  EXPECT_EQ(g.scale(), 1.0f);
  // Steadily over budget: one step per window, down to the last step, no further.
  EXPECT_EQ(feed(ResolutionGovernor::kWindow, 20.0), ResolutionGovernor::kSteps[1]);
  EXPECT_EQ(feed(ResolutionGovernor::kWindow * 10, 20.0), ResolutionGovernor::kSteps[3]);
  EXPECT_EQ(g.lowest(), ResolutionGovernor::kSteps[3]);
  // Well under budget: sharper only once the hold after the last slow window has
  // passed, then a step per window.
  const int hold = ResolutionGovernor::kHoldAfterDrop;
  EXPECT_EQ(feed(hold - ResolutionGovernor::kWindow, 5.0), ResolutionGovernor::kSteps[3]);
  EXPECT_EQ(feed(ResolutionGovernor::kWindow * 5, 5.0), 1.0f);
  // Just under budget: no change either way.
  EXPECT_EQ(feed(ResolutionGovernor::kWindow * 30, 14.0), 1.0f);
}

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
