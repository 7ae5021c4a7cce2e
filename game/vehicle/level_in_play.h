// The level in play, as the driver and the vehicle see it.
//
// The level manager of the scene (GameManager) is one: it claims
// LevelInPlay::instance with its own. Boarding code asks it here instead of
// knowing the level manager, so the vehicle does not depend on the level code
// (which depends on the vehicle).
#pragma once

#include "engine/instance.h"
#include "engine/object.h"

namespace sd {

class LevelInPlay : public Component {
 public:
  static constexpr Instance<LevelInPlay> instance{};

  // The level's end or the pause panel holds the driving controls hidden.
  virtual bool holdsDrivingControls() const = 0;
  // The driver asked to get in: the seat camera shows.
  virtual void SitinCameraON() = 0;
};

}  // namespace sd
