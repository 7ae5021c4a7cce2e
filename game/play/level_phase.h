// How a single-player level stands, and the one place that says how it may move.
//
// A level is played until it ends one way: the finish (Completed), or a crash
// that throws the driver out (Crashed) followed by the fail panel, which comes
// from whichever is first, the crash's 5 s timer (FailedByTimer) or the
// driver's body going into water (FailedByDrowning). A driver who walks into the
// water on foot fails the level straight from Playing. Once a level has ended
// one way it cannot end the other: a driverless car rolling over the finish
// after a crash pays nothing, and a crash or a drowning after the finish shows
// no fail panel over the reward.
//
// The pause panel is not a phase of its own: it opens over any of them (the
// pause button stays on the HUD through the crash and the first seconds of the
// finish), and closing it goes back to where the level was. It is a flag beside
// the phase, changed by the same function.
//
//   from \ event       Finish     Crash      FailTimer       Drown              Enable
//   Playing            Completed  Crashed    refused         FailedByDrowning   -
//   Crashed            refused    ignored    FailedByTimer   FailedByDrowning   -
//   FailedByTimer      refused    ignored    ignored         ignored            Crashed
//   FailedByDrowning   refused    ignored    ignored         FailedByDrowning*  Crashed
//   Completed          refused    refused    refused         refused            -
//   (* taken again: each drowning report runs the fail routine once more)
//   Pause / Resume set / clear the pause flag in every phase; a second Pause or
//   a Resume with no pause open changes nothing.
#pragma once

namespace sd {

enum class LevelPhase { Playing, Crashed, FailedByTimer, FailedByDrowning, Completed };

enum class LevelEvent {
  Finish,     // the finish zone was reached
  Crash,      // the driver was thrown out (a crash, or a declined respawn offer)
  FailTimer,  // the crash's fallback timer fired
  Drown,      // the driver's body went into water
  Enable,     // the level manager was enabled: the two fail paths start afresh
  Pause,      // the pause panel opened
  Resume,     // the pause panel closed (or the HUD came back)
};

// Taken: the event acts. Ignored: the event is expected but the level has
// moved past it (the other fail path came first). Refused: the level has
// already ended in a way the event would contradict.
enum class Verdict { Taken, Ignored, Refused };

struct LevelState {
  LevelPhase phase = LevelPhase::Playing;
  bool paused = false;
  bool operator==(const LevelState&) const = default;
};

struct LevelTransition {
  LevelState to;
  Verdict verdict;
  const char* why;  // for the log when not taken; empty when taken
};

LevelTransition nextLevelState(LevelState from, LevelEvent event);

const char* toString(LevelPhase p);
const char* toString(LevelEvent e);

}  // namespace sd
