#include "game/frontend/character_selection.h"

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/frontend/menu_helpers.h"
#include "game/progress/progress.h"
#include "platform/analytics/analytics.h"

namespace sd {

namespace {
GameObject* modelAt(const std::vector<Ref<GameObject>>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[i].get() : nullptr;
}
}  // namespace

void CharacterSelection::onCreate() {
  _instance.claim(this);
  coinsPref = std::string(progress::kTotalCoins);
  CharPref = std::string(progress::kUnlockCharacter);
  CharcterIndex =
      selectedCharacterIndex >= 0 && selectedCharacterIndex < count() ? selectedCharacterIndex : 0;
}

void CharacterSelection::onDestroy() {
  _instance.release(this);
}

void CharacterSelection::onEnable() {
  store().setInt(ownershipKey(0), 1);  // the first character is always owned
  UpdatePlayerStatus();
  menu::updateCash();
  menu::playIn(&gameObject());
}

void CharacterSelection::UpdatePlayerStatus() {
  Deactivate_AllCharater();
  menu::hide(buyButton);
  if (count() == 0) return;
  if (GameObject* model = modelAt(Characters, CharcterIndex)) {
    model->setActive(true);
    if (CharacterPos) {
      model->transform().setPosition(CharacterPos->transform().position());
      model->transform().setRotation(CharacterPos->transform().rotation());
    }
  }
  if (CharcterIndex < static_cast<int>(CharacterNames.size()))
    menu::setText(carename, CharacterNames[CharcterIndex]);
  if (progress::isOwned(store(), ownershipKey(CharcterIndex))) {
    SelectPlayer();
  } else {
    menu::show(buyButton);
    menu::setLabel(menu::childOf(buyButton, 0), std::to_string(CharacterPrice[CharcterIndex]));
    menu::hide(nextBtn);
  }
}

void CharacterSelection::SelectPlayer() {
  selectedCharacterIndex = CharcterIndex;
  menu::show(nextBtn);
}

void CharacterSelection::Right() {
  if (count() == 0) return;
  CharcterIndex = CharcterIndex + 1 >= count() ? 0 : CharcterIndex + 1;
  if (GameObject* model = modelAt(Characters, CharcterIndex))
    if (auto* a = model->getComponent<Animator>()) a->play("Playerin");
  UpdatePlayerStatus();
  menu::forwardClick();
}

void CharacterSelection::Left() {
  if (count() == 0) return;
  CharcterIndex = CharcterIndex - 1 < 0 ? count() - 1 : CharcterIndex - 1;
  logInfo(std::to_string(CharcterIndex));
  UpdatePlayerStatus();
  menu::backClick();
}

void CharacterSelection::Buy() {
  if (CharcterIndex < 0 || CharcterIndex >= count()) {
    menu::forwardClick();
    return;
  }
  const int bought = CharcterIndex;
  if (menu::buyWithCoins(ownershipKey(bought), CharacterPrice[bought], coinsPref,
                         [this] { UpdatePlayerStatus(); }))
    // The same text as a vehicle bought.
    Analytics::progression(ProgressionStatus::Start, "Unlocked Car " + std::to_string(bought + 1));
}

void CharacterSelection::Deactivate_AllCharater() {
  for (int i = 0; i < count(); ++i) menu::setActive(modelAt(Characters, i), false);
}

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
