/*
 * Shows, hides and tints the medal badges of the level grid each time the component is enabled.
 * Refresh takes a button's index as its level number and works everything out anew from the store
 * and the par times, so it can be called again at any moment.
 */
#include "game/runs/level_medals.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/frontend/level_selection_handler.h"
#include "game/runs/run_records.h"

namespace sd {

void LevelMedals::onEnable() {
  Refresh();
}

void LevelMedals::Refresh() {
  const LevelSelectionHandler* grid = getComponent<LevelSelectionHandler>();
  if (!grid) return;
  const runs::ParTimes& pars = engine().service<runs::ParTimes>();
  for (size_t i = 0; i < grid->levelButtons.size(); ++i) {
    const Button* b = grid->levelButtons[i].get();
    GameObject* badge = b ? b->gameObject().find("Medal") : nullptr;
    if (!badge) continue;
    const runs::Medal medal = pars.medal(store(), static_cast<int>(i));
    badge->setActive(medal != runs::Medal::None);
    // Past this point a best time exists, because ParTimes::medal gives None without one; the
    // dereference below relies on that.
    if (medal == runs::Medal::None) continue;
    if (Image* img = badge->getComponent<Image>()) img->color = runs::medalColor(medal);
    if (GameObject* t = badge->find("Time"))
      if (Text* text = t->getComponent<Text>())
        text->text = runs::formatTime(*runs::bestTime(store(), int(i)));
  }
}

SD_COMPONENT(LevelMedals) {
  t.method("Refresh", &LevelMedals::Refresh);
}

}  // namespace sd
