// Two small stand-alone showcase components, not used by the menu flow itself:
// CarSelection, a carousel of exactly 19 objects, and vehicleselection, which
// glides an object onto a display point.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"

namespace sd {

// Shows one of `cars` at a time, indices 0 to 18 (the bound is fixed: the
// carousel is made for 19 objects). Starting sets the time scale to 1 and the
// counter to 0.
class CarSelection : public Component {
 public:
  static constexpr Instance<CarSelection> instance{};
  static constexpr int kLast = 18;

  std::vector<Ref<GameObject>> cars;  // at least 19
  int Counter = 0;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

  void CounterRight();
  void CounterLeft();

 private:
  void hideAll();
};

// Moves `playerobject` in a straight line toward `displaypos` at `speed` units a
// second, stopping exactly on it.
class vehicleselection : public Component {
 public:
  Ref<GameObject> playerobject;
  Ref<GameObject> displaypos;
  float speed = 5;

  void onFrame() override;
  // Bound to arrows in some scenes; they do nothing.
  void left() {}
  void right() {}
};

}  // namespace sd
