// LevelCompleteScript: the player's vehicle reaching the finish or a crash zone.
//
// "Finishcam": the level manager's completion, once. "Crash" (until the finish
// was reached), first matching case only: with a save point left, the vehicle
// goes back to it; else, with a rewarded video, a saved position and a network,
// the respawn for a video is offered; else the level fails, once.
#pragma once

#include "engine/object.h"

namespace sd {

class LevelCompleteScript : public Component {
 public:
  void onTriggerEnter(Collider& other) override;

 private:
  bool isCompleted = false;  // the finish was reached: no trigger acts any more
  bool isFailed = false;     // a crash failed the level: later ones do nothing
};

}  // namespace sd
