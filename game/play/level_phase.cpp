/*
 * Works out where an event leaves a level, from nothing but the state and event passed in.
 * nextLevelState edits its own copy of the state and answers through small helpers: one changes
 * the phase, the other two hand the copy back untouched with a reason. Pause and Resume touch the
 * flag alone, so the phase outlives the panel.
 */
#include "game/play/level_phase.h"

namespace sd {
namespace {

// Replaces the phase and keeps the pause flag: FailTimer on a paused Crashed level gives
// FailedByTimer, still paused.
LevelTransition take(LevelState s, LevelPhase to) {
  s.phase = to;
  return {s, Verdict::Taken, ""};
}
LevelTransition ignore(LevelState s, const char* why) { return {s, Verdict::Ignored, why}; }
LevelTransition refuse(LevelState s, const char* why) { return {s, Verdict::Refused, why}; }

bool failed(LevelPhase p) { return p == LevelPhase::FailedByTimer || p == LevelPhase::FailedByDrowning; }
// Crashed counts as ended although the fail panel is still to come, which is why Finish is refused
// from there.
bool ended(LevelPhase p) { return p != LevelPhase::Playing; }

}  // namespace

LevelTransition nextLevelState(LevelState s, LevelEvent e) {
  const LevelPhase p = s.phase;
  switch (e) {
    case LevelEvent::Pause:
      if (s.paused) return ignore(s, "the pause panel is open already");
      s.paused = true;
      return {s, Verdict::Taken, ""};
    case LevelEvent::Resume:
      if (!s.paused) return ignore(s, "the pause panel is not open");
      s.paused = false;
      return {s, Verdict::Taken, ""};

    case LevelEvent::Finish:
      if (p == LevelPhase::Completed) return refuse(s, "the level is completed already");
      if (ended(p)) return refuse(s, "the level has failed");
      return take(s, LevelPhase::Completed);

    case LevelEvent::Crash:
      // Has to come before the ended test, which holds for Completed too and would turn this
      // refusal into an ignore.
      if (p == LevelPhase::Completed) return refuse(s, "the level is completed");
      if (ended(p)) return ignore(s, "the level has failed already");
      return take(s, LevelPhase::Crashed);

    case LevelEvent::FailTimer:
      switch (p) {
        case LevelPhase::Crashed: return take(s, LevelPhase::FailedByTimer);
        case LevelPhase::FailedByTimer: return ignore(s, "the timer has failed the level already");
        case LevelPhase::FailedByDrowning: return ignore(s, "the drowning failed the level first");
        case LevelPhase::Completed: return refuse(s, "the level is completed");
        case LevelPhase::Playing: return refuse(s, "no crash to fall back from");
      }
      break;

    case LevelEvent::Drown:
      switch (p) {
        case LevelPhase::Playing:
        case LevelPhase::Crashed:
        // The phase may stay the same here, but the verdict is still Taken, so a caller acting on
        // Taken acts again.
        case LevelPhase::FailedByDrowning: return take(s, LevelPhase::FailedByDrowning);
        case LevelPhase::FailedByTimer: return ignore(s, "the timer failed the level first");
        case LevelPhase::Completed: return refuse(s, "the level is completed");
      }
      break;

    case LevelEvent::Enable:
      // The state does not remember what came before the fail, so a drowning straight from Playing
      // also goes back to Crashed.
      if (failed(p)) return take(s, LevelPhase::Crashed);
      return ignore(s, "");
  }
  // Reached only by a value outside the enum, as the inner switches return for all five phases.
  return refuse(s, "unknown event");
}

const char* toString(LevelPhase p) {
  switch (p) {
    case LevelPhase::Playing: return "Playing";
    case LevelPhase::Crashed: return "Crashed";
    case LevelPhase::FailedByTimer: return "FailedByTimer";
    case LevelPhase::FailedByDrowning: return "FailedByDrowning";
    case LevelPhase::Completed: return "Completed";
  }
  return "?";
}

const char* toString(LevelEvent e) {
  switch (e) {
    case LevelEvent::Finish: return "Finish";
    case LevelEvent::Crash: return "Crash";
    case LevelEvent::FailTimer: return "FailTimer";
    case LevelEvent::Drown: return "Drown";
    case LevelEvent::Enable: return "Enable";
    case LevelEvent::Pause: return "Pause";
    case LevelEvent::Resume: return "Resume";
  }
  return "?";
}

}  // namespace sd
