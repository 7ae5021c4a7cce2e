/*
 * Runs the two menu panels that pick a game mode, then a race type, level mode or track. The first
 * panel writes the static MainMenuHandler::ModeSelection, and the second reads it to decide which
 * choices a press applies to, so the mode must be set before the second panel is enabled. Track
 * presses save the index and refresh the lock mark, price and buttons from the ownership kept in
 * the store; a purchase ends in the same refresh.
 */
#include "game/frontend/mode_selection.h"

#include <string>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/frontend/main_menu_handler.h"
#include "game/frontend/menu_helpers.h"
#include "game/progress/progress.h"

namespace sd {

// --- mode panel ------------------------------------------------------------------

void ModeSelectionScript::onEnable() {
  menu::setHighlighted(SinglePlayerMode, true);
  menu::setHighlighted(MultiplayerMode, false);
  MainMenuHandler::ModeSelection = 0;
}

// Any value other than 0 highlights multiplayer, though val itself is stored unchanged. Going back
// to single player also resets its sub-mode to 0.
void ModeSelectionScript::selectMode(int val) {
  MainMenuHandler::ModeSelection = val;
  menu::forwardClick();
  if (val != 0) {
    menu::setHighlighted(SinglePlayerMode, false);
    menu::setHighlighted(MultiplayerMode, true);
  } else {
    MainMenuHandler::SingleSubModes = 0;
    menu::setHighlighted(SinglePlayerMode, true);
    menu::setHighlighted(MultiplayerMode, false);
  }
}

// --- sub-mode panel ----------------------------------------------------------------

void SubModeSelection::onCreate() {
  // Both strings come from the progress constants and are not registered as scene fields. The
  // track index is appended to pPref, so track 2 uses that prefix followed by "2".
  coinsPref = std::string(progress::kTotalCoins);
  pPref = std::string(progress::kUnlockPlayer);
}

// An index outside the list leaves the previous description in place.
void SubModeSelection::describe(const std::vector<std::string>& texts, int index) {
  if (index >= 0 && index < static_cast<int>(texts.size()))
    menu::setText(DescriptionText, texts[index]);
}

void SubModeSelection::effectsSelection(int index, const std::vector<Ref<GameObject>>& modes) {
  // Clearing every entry first means at most one stays highlighted, whichever was lit before.
  for (auto& m : modes) menu::setHighlighted(m, false);
  menu::setHighlighted(menu::objectAt(modes, index), true);
}

void SubModeSelection::onEnable() {
  menu::setActive(menu::objectAt(modePanels, 1), true);
  if (MainMenuHandler::ModeSelection != 0) {
    menu::setActive(menu::objectAt(modePanels, 0), false);
    describe(DescriptionsMultiMode, 0);
    effectsSelection(0, MultiModes);
    // Every lock mark current, then track 0 chosen: what is highlighted is what
    // the buy button charges for and what the race loads.
    CheckTracks();
    // CheckTracks leaves trackindex and the shared buttons on the last track, so this has to
    // follow it.
    TrackSelect(0);
  } else {
    describe(descriptionsSingleMode, 0);
    // The choice below is reset to 0, so that is the entry highlighted.
    effectsSelection(0, singleModes);
  }
  MainMenuHandler::MultiplayerSubModes = 0;
  MainMenuHandler::SingleSubModes = 0;
}

void SubModeSelection::selectMode(int val) {
  if (MainMenuHandler::ModeSelection != 0) {
    MainMenuHandler::MultiplayerSubModes = val;
    effectsSelection(val, MultiModes);
    describe(DescriptionsMultiMode, val);
  } else {
    MainMenuHandler::SingleSubModes = val;
    effectsSelection(val, singleModes);
    describe(descriptionsSingleMode, val);
  }
  menu::forwardClick();
}

void SubModeSelection::TrackSelect(int val) {
  trackindex = val;
  // Saved on every press, even for a track not yet owned; what changes then is that the continue
  // button gives way to the buy button.
  store().setInt(progress::kTrackIndex, val);
  logInfo("Trachbeforeindex" + std::to_string(val));
  effectsSelection(val, MultiPlayerTracks);
  // The buttons and the price tag follow the pressed track.
  UpdateTrackStatus(val);
}

// Buy and continue are opposites: exactly one is meant to show, depending on ownership. With no
// price for i, the old price text stays.
void SubModeSelection::UpdateTrackStatus(int i) {
  const bool owned = progress::isOwned(store(), pPref + std::to_string(i));
  menu::setActive(buyButton, !owned);
  menu::setActive(Nextbtn, owned);
  if (priceText) {
    menu::setActive(priceText->gameObject().parent(), !owned);
    if (owned)
      priceText->setText("Unlocked");
    else if (i >= 0 && i < static_cast<int>(TrackPrice.size()))
      priceText->setText(std::to_string(TrackPrice[i]));
  }
  // Checked separately from the price, since the two lists may differ in length.
  if (i >= 0 && i < static_cast<int>(Trackbtns.size()))
    if (Button* b = Trackbtns[i].get()) {
      menu::setActive(b->gameObject().child(1), !owned);
      // A locked track can be pressed, then bought.
      b->setInteractable(true);
    }
}

void SubModeSelection::CheckTracks() {
  for (int i = 0; i < static_cast<int>(Trackbtns.size()); ++i) {
    // Each pass overwrites the shared buy button and price tag; only the per-track lock marks keep
    // their own result.
    trackindex = i;
    UpdateTrackStatus(i);
  }
}

void SubModeSelection::Buy() {
  // With no priced track selected, the press only makes the click sound.
  if (trackindex < 0 || trackindex >= static_cast<int>(TrackPrice.size())) {
    menu::forwardClick();
    return;
  }
  // The callback captures this copy, so it refreshes the track that was bought even if trackindex
  // has changed by then.
  const int track = trackindex;
  menu::buyWithCoins(pPref + std::to_string(track), TrackPrice[track], coinsPref,
                     [this, track] { UpdateTrackStatus(track); });
}

SD_COMPONENT(ModeSelectionScript) {
  t.field("SinglePlayerMode", &ModeSelectionScript::SinglePlayerMode);
  t.field("MultiplayerMode", &ModeSelectionScript::MultiplayerMode);
  t.method("selectMode", &ModeSelectionScript::selectMode);
}

// These strings are the keys scenes use, such as "Trackbtns" in the test scene, so renaming one
// breaks the scenes that set it.
SD_COMPONENT(SubModeSelection) {
  t.field("modePanels", &SubModeSelection::modePanels);
  t.field("singleModes", &SubModeSelection::singleModes);
  t.field("MultiModes", &SubModeSelection::MultiModes);
  t.field("MultiPlayerTracks", &SubModeSelection::MultiPlayerTracks);
  t.field("DescriptionText", &SubModeSelection::DescriptionText);
  t.field("descriptionsSingleMode", &SubModeSelection::descriptionsSingleMode);
  t.field("DescriptionsMultiMode", &SubModeSelection::DescriptionsMultiMode);
  t.field("Trackbtns", &SubModeSelection::Trackbtns);
  t.field("trackindex", &SubModeSelection::trackindex);
  t.field("TrackPrice", &SubModeSelection::TrackPrice);
  t.field("buyButton", &SubModeSelection::buyButton);
  t.field("Nextbtn", &SubModeSelection::Nextbtn);
  t.field("priceText", &SubModeSelection::priceText);
  t.method("selectMode", &SubModeSelection::selectMode);
  t.method("TrackSelect", &SubModeSelection::TrackSelect);
  t.method("UpdateTrackStatus", &SubModeSelection::UpdateTrackStatus);
  t.method("CheckTracks", &SubModeSelection::CheckTracks);
  t.method("Buy", &SubModeSelection::Buy);
}

}  // namespace sd
