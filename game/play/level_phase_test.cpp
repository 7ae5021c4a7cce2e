// The level's phase: the sequences a player can actually produce, each event
// checked against where it should leave the level and whether it acts.
#include "game/play/level_phase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sd {
namespace {

using E = LevelEvent;
using P = LevelPhase;
using V = Verdict;

// One event and what must hold right after it: the verdict, the phase and the pause flag. The
// expected values describe the whole state, so a step that should change nothing repeats the phase
// and flag of the step before.
struct Step {
  E event;
  V verdict;
  P phase;
  bool paused;
};

// Runs each case as one continuous game: the state a step returns is the input of the next. The
// order of steps within a case therefore matters, while the cases are independent of one another.
// A new rule is covered by adding a row, with no new code.
TEST(LevelPhase, SequencesAPlayerCanProduce) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"crash on dry ground, the timer fails it, a late drowning is too late",
       {{E::Enable, V::Ignored, P::Playing, false},
        {E::Crash, V::Taken, P::Crashed, false},
        {E::FailTimer, V::Taken, P::FailedByTimer, false},
        {E::Drown, V::Ignored, P::FailedByTimer, false}}},
      {"crash into water: the drowning comes first, each report runs the fail again, the timer is ignored",
       {{E::Crash, V::Taken, P::Crashed, false},
        {E::Drown, V::Taken, P::FailedByDrowning, false},
        {E::Drown, V::Taken, P::FailedByDrowning, false},
        {E::FailTimer, V::Ignored, P::FailedByDrowning, false}}},
      {"walking into the water on foot fails without a crash; a declined offer after it fails nothing more",
       {{E::Drown, V::Taken, P::FailedByDrowning, false}, {E::Crash, V::Ignored, P::FailedByDrowning, false}}},
      {"pause during a fail keeps the fail; resume goes back to it",
       {{E::Crash, V::Taken, P::Crashed, false},
        {E::Pause, V::Taken, P::Crashed, true},
        {E::Pause, V::Ignored, P::Crashed, true},
        {E::FailTimer, V::Taken, P::FailedByTimer, true},
        {E::Resume, V::Taken, P::FailedByTimer, false},
        {E::Resume, V::Ignored, P::FailedByTimer, false}}},
      {"pause in the first seconds of the finish, then resume: still completed",
       {{E::Finish, V::Taken, P::Completed, false},
        {E::Pause, V::Taken, P::Completed, true},
        {E::Resume, V::Taken, P::Completed, false}}},
      {"a driverless car rolling over the finish after the driver drowned pays nothing",
       {{E::Crash, V::Taken, P::Crashed, false},
        {E::Drown, V::Taken, P::FailedByDrowning, false},
        {E::Finish, V::Refused, P::FailedByDrowning, false}}},
      {"the finish after a crash, before the fail panel, is refused too",
       {{E::Crash, V::Taken, P::Crashed, false}, {E::Finish, V::Refused, P::Crashed, false}}},
      {"after the finish nothing fails the level, and a second finish pays nothing",
       {{E::Finish, V::Taken, P::Completed, false},
        {E::Crash, V::Refused, P::Completed, false},
        {E::Drown, V::Refused, P::Completed, false},
        {E::FailTimer, V::Refused, P::Completed, false},
        {E::Finish, V::Refused, P::Completed, false}}},
      {"the timer never fires without a crash",
       {{E::FailTimer, V::Refused, P::Playing, false}}},
      {"enabling the manager again clears the fail paths but not the crash",
       {{E::Crash, V::Taken, P::Crashed, false},
        {E::Drown, V::Taken, P::FailedByDrowning, false},
        {E::Enable, V::Taken, P::Crashed, false},
        {E::FailTimer, V::Taken, P::FailedByTimer, false},
        {E::Crash, V::Ignored, P::FailedByTimer, false}}},
  };
  // The trace puts the case name on any failure below, since all the cases fail on the same source
  // lines.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LevelState s;  // what a fresh level load starts from
    // Pins the default member values of LevelState, on which the first step of each case relies.
    EXPECT_EQ(s, (LevelState{P::Playing, false}));
    for (size_t i = 0; i < k.steps.size(); ++i) {
      const Step& st = k.steps[i];
      // Adds the position and event, so a failure reads for example "step 2: FailTimer".
      SCOPED_TRACE("step " + std::to_string(i) + ": " + toString(st.event));
      const LevelTransition t = nextLevelState(s, st.event);
      EXPECT_EQ(t.verdict, st.verdict);
      // Compares the names rather than the enum values, so a failure prints a readable phase
      // instead of a number.
      EXPECT_STREQ(toString(t.to.phase), toString(st.phase));
      EXPECT_EQ(t.to.paused, st.paused);
      // Only a taken event moves the level; the others say why not.
      if (t.verdict != V::Taken) {
        // Compares the whole state, so an ignored or refused event that changed the pause flag
        // would be caught as well.
        EXPECT_EQ(t.to, s);
        // Enable outside a fail phase is ignored with an empty reason, so it is the one event
        // excused from giving one.
        if (st.event != E::Enable) {
          EXPECT_STRNE(t.why, "");
        }
      }
      // Carried on even when an expectation failed, so one wrong step can make later steps of the
      // same case fail too.
      s = t.to;
    }
  }
}

}  // namespace
}  // namespace sd
