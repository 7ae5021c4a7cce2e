// UIManager: the in-level interface of the gameplay scenes.
//
// The HUD with the coin and heart counters and the level label, the 3-2-1-GO
// countdown that shows the driving controls, the pause panel, the course notices
// (position saved / restored, star, heart, no video), the respawn offer for a
// rewarded video, the double reward, the skip-level button, and the restart,
// next-level and home buttons that leave through the loading screen. Notices are
// shown by activating their objects; each hides itself after its own delay.
//
// The countdown: no component of the level starts it on its own. The scene starts
// it by calling ThreeTwoOne at its first frame (a CallOnStart component bound to
// "ThreeTwoOne", see call_on_start.h); until it has run, carControls stay hidden
// and the level's car stands on its brakes, whatever the player presses.
//
// Rewarded videos: the handler (RewardRespawn, DoubleReward, onNext) is added to
// the mediation's completed event and removes itself when it has paid. It is
// added at most once however often its button is pressed, and before the video
// is asked for, so a video that completes at once still pays exactly once. A
// handler of a destroyed UIManager is never called.
//
// In the race scene there is no single-player level manager: the steps that
// reach it (pause flag, music, respawn offer, double reward) then do nothing.
//
// The live component is UIManager::instance (null once it is destroyed).
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"

namespace sd {

class AudioSource;
class Text;

class UIManager : public Component {
 public:
  // --- scene fields, in declaration order ---
  Ref<GameObject> pausePanel;
  Ref<GameObject> failedPanel;
  Ref<GameObject> SkipLevelbtn;  // carries a Button
  Ref<GameObject> starCollecter;   // star notice
  Ref<GameObject> heartCollecter;  // heart notice
  Ref<GameObject> carControls;     // driving controls, hidden until the countdown ends
  Ref<GameObject> watchVideoPanelRespawn;
  Ref<GameObject> doubleRewardPanel;
  Ref<GameObject> loading;         // carries the loading screen (LoadingBarScript)
  Ref<AudioSource> startSound;     // countdown beep
  Ref<GameObject> levlNumberObj;   // its first child carries the level label's Text
  Ref<GameObject> starsEffect;     // completion screen
  Ref<Text> healthObj;             // heart counter
  Ref<Text> starsObj;              // coin counter
  Ref<Text> missionRewardText;
  Ref<Text> timeReward;
  Ref<Text> totatReward;

  static constexpr Instance<UIManager> instance{};

  Ref<GameObject> three, two, one, Go;  // countdown images, inactive in the scene
  Ref<GameObject> positionSaved;
  Ref<GameObject> positionRestored;
  Ref<GameObject> noVideoAvail;
  int timerewardcustom = 0;  // the time reward of the current completion
  // Time rewards a completion draws from (fixed, not scene data).
  std::vector<int> coins{500, 600, 700, 800, 900, 1000};

  void UpdateStats();
  // A pickup was paid: the live interface (if any) refreshes its counters and
  // shows that pickup's notice (&UIManager::starCollecter or heartCollecter).
  static void showCollected(Ref<GameObject> UIManager::*notice);
  void EnableControls();
  // Starts the countdown routine: a beep and 3, 2, 1, GO one game second apart,
  // then the driving controls; the level's car is held until then.
  void ThreeTwoOne();
  void onPaused();
  void onResume();
  void onRestart();
  void onNext();
  void onHome();
  void EnablePositionSaved();
  void OnWatchVideoReset();
  void OnWatchVideoResetYes();
  void OnWatchVideoResetNo();
  void RewardRespawn();
  void DoubleRewardFunction();
  void DoubleReward();
  void SkipLevel();
  void SkipLevelbtn_Activator();
  // Draws the time reward of this completion and fills the reward labels.
  void rewarded();

  void onCreate() override;
  void onEnable() override;
  void onStart() override;

 private:
  Routine countdown();
  void leaveTo(const char* scene);
  void setSkipInteractable(bool on);
};

// A plain second set of leaving buttons: no time scale, HUD, completion screen,
// adverts or rewarded-video event involved.
class LevelCompleteBtns : public Component {
 public:
  Ref<GameObject> loading;  // carries the loading screen (LoadingBarScript)

  void onRestart();
  void onNext();
  void onHome();
};

}  // namespace sd
