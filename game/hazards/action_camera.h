// acioncam_Script: an action-camera zone along the course (a trigger at a jump
// or a stunt). When the player's car (a collider tagged "Player") enters, the
// zone's fixed camera shows instead of the driving camera and the game runs at
// time scale 0.3 for 0.5 s of game time (about 1.7 s of real time); then the
// driving camera is back and the time scale is 1, whatever changed it meanwhile.
// Every entry starts a cut of its own: a second entry while a cut runs starts a
// second one, and the first to end already restores the driving camera and
// normal speed. A paused game (time scale 0) holds a running cut.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class acioncam_Script : public Component {
 public:
  static constexpr float kSlowMotion = 0.3f;
  static constexpr double kCutLength = 0.5;  // game seconds

  Ref<GameObject> actioncam;     // this zone's camera, normally inactive
  Ref<GameObject> playercamera;  // the driving camera, normally active

  void onTriggerEnter(Collider& other) override;

 private:
  Routine delayinreturn();
};

}  // namespace sd
