// LevelSelectionHandler: the level grid of the menu, ten level buttons to a page.
//
// From "LevelsCompleted" (LC, the number of levels completed, which is also the
// 0-based index of the next level) it unlocks buttons 0 to LC, marks 0 to LC - 1
// completed and puts the next-level marker on button LC; once LC reaches the
// number of buttons every button is unlocked and completed and none carries the
// marker. It opens on the page of the next level (pages 1 to 4 for LC 10 to 49,
// else page 0) and keeps the page last viewed while the menu scene lives.
//
// Each level button has three child marks: 0 the next-level marker, 1 the lock,
// 2 the completed mark; the scene starts every button locked and binds its press
// to MainMenuHandler.onSelectLevel with the button's index.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"

namespace sd {

class Button;

class LevelSelectionHandler : public Component {
 public:
  static constexpr Instance<LevelSelectionHandler, InstanceRule::FirstLive> instance{};

  std::vector<Ref<GameObject>> levelSheets;  // the pages, in order
  std::vector<Ref<Button>> levelButtons;     // every level button, level order
  int levelSheetIndex = 0;                   // page shown

  void onCreate() override;
  void onStart() override;
  void onEnable() override;
  void onDestroy() override;

  void UnlockLevels();
  void UpdateLevelSheets(int index);
  void Right();
  void Left();

 private:
  int levelsCompleted() const;
};

}  // namespace sd
