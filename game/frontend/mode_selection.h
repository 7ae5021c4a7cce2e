// The mode panels of the menu.
//
// ModeSelectionScript chooses single player (0) or the multiplayer races (1) into
// the static ModeSelection; it opens on single player every time.
//
// SubModeSelection chooses the race type (MultiplayerSubModes: 0 "Circuit",
// 1 "Elimination", 2 "Checkpoints", 3 "LapKnockout") or the single-player
// sub-mode (SingleSubModes: 0 free mode, 1 level grid), shows the description of
// the highlighted choice, and lists the race tracks with their lock state and
// price. A track shares its ownership key with the vehicle of the same index
// ("UnlockPlayer" + i): owning vehicle i shows track i unlocked and buying track i
// owns vehicle i. The chosen track is saved under "TrackIndex", which the race
// scene reads at its start.
//
// Opening the panel for the races shows every track's lock mark and selects
// track 0, so the highlight, the buy and continue buttons, the price tag and
// "TrackIndex" all describe the same track; pressing a track does the same for it.
//
// A choice button is highlighted by showing its first child and enabling its UI
// animation, and cleared by hiding the child and disabling the animation.
#pragma once

#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class Button;
class Text;

class ModeSelectionScript : public Component {
 public:
  Ref<GameObject> SinglePlayerMode;
  Ref<GameObject> MultiplayerMode;

  void onEnable() override;
  // 0 single player, 1 multiplayer.
  void selectMode(int val);
};

class SubModeSelection : public Component {
 public:
  std::vector<Ref<GameObject>> modePanels;         // at least 2: parts shown by mode
  std::vector<Ref<GameObject>> singleModes;        // 0 free mode, 1 level grid
  std::vector<Ref<GameObject>> MultiModes;         // race types, in sub-mode order
  std::vector<Ref<GameObject>> MultiPlayerTracks;  // highlight frames, one per track
  Ref<Text> DescriptionText;
  std::vector<std::string> descriptionsSingleMode;
  std::vector<std::string> DescriptionsMultiMode;
  std::vector<Ref<Button>> Trackbtns;  // child 1 of each is its lock mark
  int trackindex = 0;                  // the track Buy acts on
  std::vector<int> TrackPrice;
  std::string coinsPref;  // "TotalCoins", set at creation
  std::string pPref;      // "UnlockPlayer", set at creation
  Ref<GameObject> buyButton;
  Ref<GameObject> Nextbtn;
  Ref<Text> priceText;  // its parent object is the price tag

  void onCreate() override;
  void onEnable() override;

  void selectMode(int val);
  // Highlights entry `index` of `modes` only.
  void effectsSelection(int index, const std::vector<Ref<GameObject>>& modes);
  void TrackSelect(int val);
  void UpdateTrackStatus(int trackindex);
  void CheckTracks();
  void Buy();

 private:
  void describe(const std::vector<std::string>& texts, int index);
};

}  // namespace sd
