/*
 * Runs one endless routine that swaps two lights by activating one object and deactivating the
 * other.
 */
#include "game/behaviours/police_carlight.h"

#include "engine/registry.h"

namespace sd {

namespace {
// Seconds each state is held; a full cycle is two steps, so 0.4 s.
constexpr double kStep = 0.2;

void setActive(const Ref<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->setActive(on);
}
}  // namespace

void policeCarlight::onStart() { startRoutine(blink()); }

Routine policeCarlight::blink() {
  for (;;) {
    co_await seconds(kStep);
    setActive(bluelight, false);
    setActive(redlight, true);
    co_await seconds(kStep);
    setActive(bluelight, true);
    setActive(redlight, false);
  }
}

SD_COMPONENT(policeCarlight) {
  t.field("bluelight", &policeCarlight::bluelight);
  t.field("redlight", &policeCarlight::redlight);
}

}  // namespace sd
