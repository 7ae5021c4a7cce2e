/*
 * Keeps one cursor, CharcterIndex, that Right and Left move and Buy acts on, and redraws from it
 * through UpdatePlayerStatus. The redraw first hides the models and the buy button, then shows
 * what the index calls for. There is no separate confirm step: displaying a character that
 * showOwnership accepts also selects it through SelectPlayer.
 */
#include "game/frontend/character_selection.h"

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/frontend/menu_helpers.h"
#include "game/progress/progress.h"

namespace sd {

void CharacterSelection::onCreate() {
  _instance.claim(this);
  coinsPref = std::string(progress::kTotalCoins);
  // Must be set before the next line, because carousel() is built from CharPref.
  CharPref = std::string(progress::kUnlockCharacter);
  CharcterIndex = carousel().opening(selectedCharacterIndex);
}

void CharacterSelection::onDestroy() {
  _instance.release(this);
}

void CharacterSelection::onEnable() {
  // Ownership of the first character is settled before the redraw reads it; the other way round it
  // could be drawn as locked.
  carousel().ownFirst();
  UpdatePlayerStatus();
  menu::updateCash();
  menu::playIn(&gameObject());
}

void CharacterSelection::UpdatePlayerStatus() {
  Deactivate_AllCharater();
  menu::hide(buyButton);
  // With no prices there is no valid index, and CharacterPrice[CharcterIndex] below would read
  // outside the vector.
  if (count() == 0) return;
  if (GameObject* model = menu::objectAt(Characters, CharcterIndex)) {
    model->setActive(true);
    if (CharacterPos) {
      model->transform().setPosition(CharacterPos->transform().position());
      model->transform().setRotation(CharacterPos->transform().rotation());
    }
  }
  // A name list shorter than the price list leaves the label's text as it was.
  if (CharcterIndex < static_cast<int>(CharacterNames.size()))
    menu::setText(carename, CharacterNames[CharcterIndex]);
  if (carousel().showOwnership(CharcterIndex, &CharacterPrice[CharcterIndex], buyButton, nextBtn)) SelectPlayer();
}

void CharacterSelection::SelectPlayer() {
  selectedCharacterIndex = CharcterIndex;
  menu::show(nextBtn);
}

void CharacterSelection::Right() {
  if (count() == 0) return;
  CharcterIndex = carousel().next(CharcterIndex);
  if (GameObject* model = menu::objectAt(Characters, CharcterIndex))
    if (auto* a = model->getComponent<Animator>()) a->play("Playerin");
  UpdatePlayerStatus();
  menu::forwardClick();
}

void CharacterSelection::Left() {
  if (count() == 0) return;
  CharcterIndex = carousel().previous(CharcterIndex);
  logInfo(std::to_string(CharcterIndex));
  UpdatePlayerStatus();
  menu::backClick();
}

void CharacterSelection::Buy() {
  // The address of a price may only be taken for a valid index, so any other index passes nullptr.
  const bool inList = CharcterIndex >= 0 && CharcterIndex < count();
  carousel().buy(CharcterIndex, inList ? &CharacterPrice[CharcterIndex] : nullptr, coinsPref,
                 [this] { UpdatePlayerStatus(); });
}

void CharacterSelection::Deactivate_AllCharater() {
  // Runs over the length of CharacterPrice, not Characters, so a model without a price is not
  // hidden here.
  for (int i = 0; i < count(); ++i) menu::setActive(menu::objectAt(Characters, i), false);
}

// coinsPref and CharPref are not registered, since onCreate fills them.
SD_COMPONENT(CharacterSelection) {
  t.field("Characters", &CharacterSelection::Characters);
  t.field("CharacterPos", &CharacterSelection::CharacterPos);
  t.field("CharacterPrice", &CharacterSelection::CharacterPrice);
  t.field("CharacterNames", &CharacterSelection::CharacterNames);
  t.field("carename", &CharacterSelection::carename);
  t.field("nextBtn", &CharacterSelection::nextBtn);
  t.field("buyButton", &CharacterSelection::buyButton);
  t.field("CharcterIndex", &CharacterSelection::CharcterIndex);
  t.method("Right", &CharacterSelection::Right);
  t.method("Left", &CharacterSelection::Left);
  t.method("Buy", &CharacterSelection::Buy);
  t.method("UpdatePlayerStatus", &CharacterSelection::UpdatePlayerStatus);
  t.method("SelectPlayer", &CharacterSelection::SelectPlayer);
  t.method("Deactivate_AllCharater", &CharacterSelection::Deactivate_AllCharater);
  t.method("deactiveallplayers", &CharacterSelection::deactiveallplayers);
}

}  // namespace sd
