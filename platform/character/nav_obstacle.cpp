/*
 * Filters a world's NavObstacles into a fresh vector of non-owning pointers, and registers the two
 * cylinder dimensions as fields.
 */
#include "platform/character/nav_obstacle.h"

#include "engine/registry.h"
#include "engine/world.h"

namespace sd {

std::vector<NavObstacle*> NavObstacle::live(const World& world) {
  std::vector<NavObstacle*> out;
  for (NavObstacle* o : world.findAll<NavObstacle>())
    if (o->isActiveAndEnabled()) out.push_back(o);
  return out;
}

SD_COMPONENT(NavObstacle) {
  t.field("radius", &NavObstacle::radius);
  t.field("height", &NavObstacle::height);
}

}  // namespace sd
