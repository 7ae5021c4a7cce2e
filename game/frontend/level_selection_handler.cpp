/*
 * Fills the level grid from the stored count of completed levels and turns its pages. onCreate
 * picks the opening page from that count, onStart sets the marks on the buttons, and onEnable
 * shows the page levelSheetIndex holds. Paging changes the index first and then redraws from it,
 * which is why the page survives closing the panel.
 */
#include "game/frontend/level_selection_handler.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/widgets.h"
#include "game/frontend/menu_helpers.h"
#include "game/progress/progress.h"

namespace sd {

int LevelSelectionHandler::levelsCompleted() const {
  // A negative count can only come from a damaged store; it means none completed.
  return std::max(0, store().getInt(progress::kLevelsCompleted, 0));
}

void LevelSelectionHandler::onCreate() {
  instance.claim(this);
  // The page of the next level to play; the first page once 50 are completed.
  const int lc = levelsCompleted();
  // Ten levels to a page: 25 completed gives page 2. Outside this range the index keeps the value
  // it has.
  if (lc >= 10 && lc < 50) levelSheetIndex = lc / 10;
}

void LevelSelectionHandler::onDestroy() {
  instance.release(this);
}

void LevelSelectionHandler::onStart() {
  UnlockLevels();
}

void LevelSelectionHandler::onEnable() {
  UpdateLevelSheets(levelSheetIndex);
}

void LevelSelectionHandler::UnlockLevels() {
  const int lc = levelsCompleted();
  const int buttons = static_cast<int>(levelButtons.size());
  // Buttons are only ever unlocked here, so running it again after the count drops does not lock
  // them again.
  for (int i = 0; i <= lc && i < buttons; ++i) {
    Button* b = levelButtons[i].get();
    if (!b) continue;
    b->setInteractable(true);
    menu::setActive(b->gameObject().child(1), false);
    if (i < lc) menu::setActive(b->gameObject().child(2), true);
  }
  // Past the last button (every level completed) there is no next level to mark.
  if (lc < buttons)
    if (Button* next = levelButtons[lc].get()) menu::setActive(next->gameObject().child(0), true);
}

void LevelSelectionHandler::UpdateLevelSheets(int index) {
  for (auto& sheet : levelSheets) menu::hide(sheet);
  // An index out of range leaves every page hidden.
  if (index >= 0 && index < static_cast<int>(levelSheets.size())) menu::show(levelSheets[index]);
}

void LevelSelectionHandler::Right() {
  const int pages = static_cast<int>(levelSheets.size());
  // With five pages, 4 wraps to 0.
  levelSheetIndex = levelSheetIndex + 1 >= pages ? 0 : levelSheetIndex + 1;
  UpdateLevelSheets(levelSheetIndex);
  menu::forwardClick();
}

void LevelSelectionHandler::Left() {
  const int pages = static_cast<int>(levelSheets.size());
  // Wraps from the first page to the last; max keeps the index at 0 when there are no pages.
  levelSheetIndex = levelSheetIndex - 1 < 0 ? std::max(0, pages - 1) : levelSheetIndex - 1;
  logInfo(std::to_string(levelSheetIndex));
  UpdateLevelSheets(levelSheetIndex);
  menu::backClick();
}

SD_COMPONENT(LevelSelectionHandler) {
  t.field("levelSheets", &LevelSelectionHandler::levelSheets);
  t.field("levelButtons", &LevelSelectionHandler::levelButtons);
  t.field("levelSheetIndex", &LevelSelectionHandler::levelSheetIndex);
  t.method("UnlockLevels", &LevelSelectionHandler::UnlockLevels);
  t.method("UpdateLevelSheets", &LevelSelectionHandler::UpdateLevelSheets);
  t.method("Right", &LevelSelectionHandler::Right);
  t.method("Left", &LevelSelectionHandler::Left);
}

}  // namespace sd
