/*
 * Starts an endless counting routine and one delayed call, and keeps two separate running counts
 * in the store.
 */
#include "game/behaviours/demo_ticker.h"

#include "engine/engine.h"

namespace sd {

void DemoTicker::onStart() {
  startRoutine(ticks());
  invoke(&DemoTicker::Announce, announceAfter);
}

Routine DemoTicker::ticks() {
  for (;;) {
    // Waiting first means no tick at start; the count is stored before the callbacks run, so they
    // read the new value.
    co_await seconds(interval);
    store().setInt("DemoTicks", store().getInt("DemoTicks") + 1);
    for (auto& c : onTick) c.call();
  }
}

void DemoTicker::Announce() { logInfo("demo: the delayed call ran"); }

void DemoTicker::Bump() { store().setInt("DemoPresses", store().getInt("DemoPresses") + 1); }

SD_COMPONENT(DemoTicker) {
  t.field("interval", &DemoTicker::interval);
  t.field("announceAfter", &DemoTicker::announceAfter);
  t.field("onTick", &DemoTicker::onTick);
  t.method("Announce", &DemoTicker::Announce);
  t.method("Bump", &DemoTicker::Bump);
}

}  // namespace sd
