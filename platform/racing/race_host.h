// RaceHost: what the game puts beside the race manager, on the same object,
// for the race to use: the vehicles, the track containers, the controls, sounds
// and screens the race drives, and the calls it makes when the race is won,
// restarted or left. The game derives its own record from it; the race knows
// nothing else of the game.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class AudioSource;

class RaceHost : public Component {
 public:
  // The vehicles in the menu's order; the player's is raceCars()[playerCarIndex()].
  virtual std::vector<GameObject*> raceCars() const = 0;
  virtual int playerCarIndex() const = 0;
  // Per track (the "TrackIndex" order): the racing line's container, the grid's
  // spawn-point container (its children are the grid spots, pole first) and the
  // checkpoint container, whose parent object is the track's root.
  virtual Transform* trackPath(int track) const = 0;
  virtual Transform* trackGrid(int track) const = 0;
  virtual Transform* trackCheckpoints(int track) const = 0;
  virtual int trackCount() const = 0;
  virtual GameObject* hostWinEffects() const = 0;
  virtual GameObject* hostCarControls() const = 0;
  virtual AudioSource* hostStartSound() const = 0;
  virtual GameObject* hostLoadingScreen() const = 0;
  // The results are shown: whether the player won, then the game's reward call.
  virtual void setPlayerWon(bool won) = 0;
  virtual void gameComplete() = 0;
  virtual void restartRace() = 0;
  // A copy of a vehicle is about to race as an opponent: the game switches off
  // what only the player's car should do.
  virtual void prepareOpponent(GameObject&) {}
};

}  // namespace sd
