// PlayerSelection: the vehicle panel of the menu. The player browses the vehicles
// one at a time in a 3D showcase (name, price, three stat bars), buys a locked one
// with coins and chooses an owned one.
//
// The choice leaves the menu through the static selectedPlayerIndex (selection.h)
// and the key "PlayerVehicle" (the name of the chosen slot object). Vehicle i is
// owned when "UnlockPlayer" + i reads exactly 1; vehicle 0 is made owned each time
// the panel opens. While a locked vehicle is displayed the earlier choice stays.
//
// Showcase: one slot object per vehicle (with an Animator that has "Playerin" and
// "Playerout", an unParent component, and a first child, the holder, whose own
// first child marks where the model sits). The displayed vehicle's model is
// copied into its slot's holder; the scene releases it onto the turntable with
// unParent::UnParent once the drop-in has played. An effect (particles and the
// sound on the same object) plays 3.8 s of game time after opening or the last
// browse step.
//
// Arrays indexed by vehicle must have at least as many entries as playerPrice,
// whose length is the vehicle count.
#pragma once

#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/instance.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/selection.h"

namespace sd {

class Image;
class ParticleSystem;
class Text;

class PlayerSelection : public Component, public PlayerSelectionFields {
 public:
  // The live vehicle panel (read by unParent).
  static constexpr Instance<PlayerSelection> _instance{};

  // Game time from opening or browsing to the effect.
  static constexpr double kEffectDelay = 3.8;

  std::vector<Ref<GameObject>> players;          // showcase slot per vehicle
  std::vector<Ref<GameObject>> PlayerCarforref;  // model copied into the slot
  std::vector<int> playerPrice;                  // coins; its length is the count
  std::vector<std::string> PlayerNames;
  Ref<Text> carename;                                // shows the name
  Ref<GameObject> nextBtn;                           // continue; only for an owned vehicle
  Ref<GameObject> buyButton;                         // its first child holds the price label
  int playerIndex = 0;                               // the displayed vehicle
  Ref<GameObject> currentplayer;                     // the live showcase copy, or none
  std::string coinsPref;                             // "TotalCoins", set at creation
  std::string pPref;                                 // "UnlockPlayer", set at creation
  std::vector<float> gripVal, controlVal, powerVal;  // bar fills 0..1 per vehicle
  Ref<Image> grip, control, power;                   // the three stat bars
  Ref<GameObject> cameramy;                          // the main camera, found at creation
  Ref<GameObject> rotatingPlatform;                  // turntable (SelectionCameraRotation)
  Ref<ParticleSystem> particles;                     // effect; an AudioSource on the same object

  void onCreate() override;
  void onEnable() override;
  void onDestroy() override;

  void Right();
  void Left();
  void Buy();
  void UpdatePlayerStatus();
  void UpdateBars(int index);
  void SelectPlayer();
  // Clears the showcase (leaving the panel backwards).
  void deactiveallplayers();

 private:
  Routine playParticles(double delay);
  void restartEffect();
  int count() const { return static_cast<int>(playerPrice.size()); }
  menu::Carousel carousel() const { return {count(), pPref}; }
  void setRotationEnabled(bool on);
};

}  // namespace sd
