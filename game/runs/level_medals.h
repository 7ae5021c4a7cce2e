// LevelMedals: the medal of each level on the level grid's buttons.
//
// Sits beside the LevelSelectionHandler of the level panel. Whenever the panel is
// shown, each level button's child named "Medal" is shown in the colour of the
// medal its best time earns against the level's par times, and hidden when
// there is none; a child "Time" under it, when present, shows the best time.
#pragma once

#include "engine/object.h"

namespace sd {

class LevelMedals : public Component {
 public:
  void onEnable() override;
  void Refresh();
};

}  // namespace sd
