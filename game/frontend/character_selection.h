// CharacterSelection: the character panel of the menu, the first panel after Play.
//
// It shows the driver characters one at a time on a fixed stand, with name and
// price, buys a locked one with coins and chooses an owned one. The choice leaves
// the menu only through the static selectedCharacterIndex (selection.h), which
// the level picks the driver's material by; nothing is saved for it. Character i
// is owned when "UnlockCharacter" + i reads exactly 1; character 0 is made owned
// each time the panel opens.
//
// Unlike the vehicle panel it shows the scene's own models (no copies), has no
// stat bars, camera triggers or delayed effect, and writes no key for the choice.
// Arrays indexed by character must have at least as many entries as
// CharacterPrice, whose length is the character count.
#pragma once

#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/selection.h"

namespace sd {

class Text;

class CharacterSelection : public Component, public CharacterSelectionFields {
 public:
  // The live character panel.
  static constexpr Instance<CharacterSelection> _instance{};

  std::vector<Ref<GameObject>> Characters;  // models, each with an Animator ("Playerin")
  Ref<GameObject> CharacterPos;             // the stand
  std::vector<int> CharacterPrice;          // coins; its length is the count
  std::vector<std::string> CharacterNames;
  Ref<Text> carename;         // shows the name
  Ref<GameObject> nextBtn;    // continue; only for an owned character
  Ref<GameObject> buyButton;  // its first child holds the price label
  int CharcterIndex = 0;      // the displayed character
  std::string coinsPref;      // "TotalCoins", set at creation
  std::string CharPref;       // "UnlockCharacter", set at creation

  void onCreate() override;
  void onEnable() override;
  void onDestroy() override;

  void Right();
  void Left();
  void Buy();
  void UpdatePlayerStatus();
  void SelectPlayer();
  // Hide every character model (leaving the panel forwards).
  void Deactivate_AllCharater();
  void deactiveallplayers() { Deactivate_AllCharater(); }

 private:
  int count() const { return static_cast<int>(CharacterPrice.size()); }
  menu::Carousel carousel() const { return {count(), CharPref}; }
};

}  // namespace sd
