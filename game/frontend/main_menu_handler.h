// MainMenuHandler: the controller of the menu scene.
//
// It walks the player through the panels (main menu -> character -> vehicle ->
// mode -> level grid, or sub-mode and track for the races), keeps every coin and
// heart label current, offers coins for a rewarded video and for the hearts, and
// hands the choices to the gameplay scenes: the static fields of selection.h, the
// keys "PlayerVehicle", "TrackIndex", "RaceType", and finally the loading screen,
// which loads the scene named in its LoadingSceneName.
//
// The selection panels reach it through `instance` for the clicks, the two buying
// notices and UpdateCash. Every reference is set in the scene.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"
#include "game/frontend/selection.h"

namespace sd {

class AudioSource;
class Text;

class MainMenuHandler : public Component, public MainMenuSelection {
 public:
  // The live handler of the current menu scene (null in the gameplay scenes).
  static constexpr Instance<MainMenuHandler> instance{};

  Ref<GameObject> mainMenu;                   // first screen, with Play
  Ref<GameObject> CharacterSelection;         // character panel (CharacterSelection)
  Ref<GameObject> carSelection;               // vehicle panel (PlayerSelection)
  Ref<GameObject> ModeSelectionPanel;         // single / multiplayer (ModeSelectionScript)
  Ref<GameObject> SubModeSelectionPanel;      // race type and track (SubModeSelection)
  Ref<GameObject> MultiPlayerTrackSelection;  // track panel; only ever hidden here
  Ref<GameObject> levelSelection;             // level grid (LevelSelectionHandler)
  Ref<GameObject> loading;                    // loading screen (LoadingBarScript)
  Ref<GameObject> watchVideoPanel;            // "watch a video for coins?" yes / no
  Ref<GameObject> heartToCoins;               // conversion result; child 0 holds its label
  Ref<GameObject> insufficientCoins;          // notice: not enough coins to buy
  Ref<GameObject> purchasedSuccessfully;      // notice: bought
  std::vector<Ref<Text>> coinsText;           // every coin label
  std::vector<Ref<Text>> HeartText;           // every heart label
  Ref<GameObject> PlayerSelection_Cam;        // camera rig with an Animator ("Incamera")
  Ref<AudioSource> forwardClick;              // forward and confirming buttons
  Ref<AudioSource> backClick;                 // back buttons

  // Coins one watched menu video pays.
  static constexpr int kVideoReward = 300;
  // Coins one heart converts into.
  static constexpr int kCoinsPerHeart = 100;

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

  // Refreshes every coin and heart label from the store.
  void UpdateCash();

  // Forward through the panels.
  void OnPlayClicked();
  void onCharacterNext();
  void onCarNext();
  void OnModeSelectionNext();
  void OnSubModeSelectionNext();
  // Remembers the 0-based level and starts loading it.
  void onSelectLevel(int index);

  // Back through the panels.
  void onCharcterSelectBack();
  void onCarSelectBack();
  void OnModeSelectionBack();
  void onLevelBack();  // back to the vehicle panel, not the mode panel
  void OnSubModeSelectionBack();

  // Coins for a rewarded video.
  void onWatchVideo();
  void onWatchVideoYes();
  void onWatchVideoNo();
  // Pays `val` coins (the watched video) and stops listening for videos.
  void RewardStars(int val);

  // Every heart becomes kCoinsPerHeart coins.
  void HeartToCoins();
  // Reward controls configured in the scene.
  void AdCash(int cash);
  void Addiamonds(int diamond);

 private:
  void watchVideoReward();
  void play(const Ref<AudioSource>& click);
  void setLoadingScene(const char* sceneName);
  void interstitial();
  void analyticsStart(const std::string& text);
};

}  // namespace sd
