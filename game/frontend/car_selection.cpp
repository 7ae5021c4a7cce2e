/*
 * Steps a counter around a ring of showcase objects. The arrow methods hide them all and move the
 * counter; the next onFrame shows the object it now points at. The second component glides an
 * object toward a display point.
 */
#include "game/frontend/car_selection.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "game/frontend/menu_helpers.h"

namespace sd {

void CarSelection::onCreate() {
  instance.claim(this);
}

void CarSelection::onDestroy() {
  instance.release(this);
}

void CarSelection::onStart() {
  engine().setTimeScale(1.0f);
  Counter = 0;
  // The window layer keeps the screen awake while the game runs (no sleep timeout to set).
  menu::setActive(menu::objectAt(cars, 0), true);
}

void CarSelection::onFrame() {
  menu::setActive(menu::objectAt(cars, Counter), true);
}

void CarSelection::hideAll() {
  for (auto& c : cars) menu::hide(c);
}

void CarSelection::CounterRight() {
  hideAll();
  // Wraps from 18 to 0; using >= also brings a counter set beyond the end back to 0.
  Counter = Counter >= kLast ? 0 : Counter + 1;
}

void CarSelection::CounterLeft() {
  hideAll();
  Counter = Counter <= 0 ? kLast : Counter - 1;
}

void vehicleselection::onFrame() {
  if (!playerobject || !displaypos) return;
  Transform& t = playerobject->transform();
  // The step scales with the frame time: at speed 5, a 0.02 s frame moves it at most 0.1 units.
  t.setPosition(moveTowards(t.position(), displaypos->transform().position(), speed * deltaTime()));
}

SD_COMPONENT(CarSelection) {
  t.field("cars", &CarSelection::cars);
  t.field("Counter", &CarSelection::Counter);
  t.method("CounterRight", &CarSelection::CounterRight);
  t.method("CounterLeft", &CarSelection::CounterLeft);
}

SD_COMPONENT(vehicleselection) {
  t.field("playerobject", &vehicleselection::playerobject);
  t.field("displaypos", &vehicleselection::displaypos);
  t.field("speed", &vehicleselection::speed);
  t.method("left", &vehicleselection::left);
  t.method("right", &vehicleselection::right);
}

}  // namespace sd
