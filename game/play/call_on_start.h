// CallOnStart: calls the methods bound to it in the scene at its first frame,
// optionally after a delay of game time. The single-player scene uses it to start
// the countdown: {"type": "CallOnStart", "calls": [{"target": "Canvas/HUD",
// "component": "UIManager", "method": "ThreeTwoOne"}]}.
//
// A routine started by a bound method belongs to the bound component, not to
// this one, so it runs on whatever happens to this object afterwards.
#pragma once

#include "engine/object.h"
#include "engine/registry.h"

namespace sd {

class CallOnStart : public Component {
 public:
  Callbacks calls;
  // Game seconds between the first frame and the calls (0: at the first frame).
  float delay = 0.0f;

  // Runs the bound calls now.
  void Call();

  void onStart() override;
};

}  // namespace sd
