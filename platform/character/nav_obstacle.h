// NavObstacle: marks an object as something walkers and computer drivers steer
// around. It carries no behaviour of its own: path-finding code asks for the
// live obstacles; the character switches it off while it sits in a car, so its
// empty standing spot does not block anyone.
#pragma once

#include <vector>

#include "engine/object.h"

namespace sd {

class World;

class NavObstacle : public Component {
 public:
  // Footprint of the obstacle around its object's position (a vertical cylinder).
  float radius = 0.4f;
  float height = 1.8f;

  // Obstacles that are active and enabled in `world`.
  static std::vector<NavObstacle*> live(const World& world);
};

}  // namespace sd
